#include "platform/ini_manager.h"

#include <charconv>

namespace platform {
namespace {

std::string SectorKey(std::size_t number) { return "Sectors_" + std::to_string(number); }

}  // namespace

IniManager::IniManager(std::string native_path) : file_(std::move(native_path)) {
    const std::string count_text = file_.Read(kBookkeepingSection, "Sectors", "0");
    std::size_t count = 0;
    std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    // A damaged count must not make start-up read without end.
    constexpr std::size_t kMostSectors = 1000;
    if (count > kMostSectors) count = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        sectors_.push_back(file_.Read(kBookkeepingSection, SectorKey(i)));
    }
}

void IniManager::Close() {
    file_.Write(kBookkeepingSection, "Sectors", std::to_string(sectors_.size()));
    for (std::size_t i = 0; i < sectors_.size(); ++i) {
        file_.Write(kBookkeepingSection, SectorKey(i + 1), sectors_[i]);
    }
}

}  // namespace platform
