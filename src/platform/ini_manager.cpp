#include "platform/ini_manager.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

std::string SectorKey(std::size_t number) { return "Sectors_" + std::to_string(number); }

// The number of items "Sectors" gives: a whole number of at most 1000, else none. A damaged
// count (4000000000, "-1", "12abc") must not make start-up read without end, nor make the
// close write thousands of made-up items back.
std::size_t ItemCount(std::string_view text) {
    constexpr std::size_t kMostItems = 1000;
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count > kMostItems) return 0;
    return count;
}

}  // namespace

IniManager::IniManager(std::string native_path)
    : file_(std::move(native_path)), usable_(file_.Usable()) {
    const std::size_t count = ItemCount(file_.Read(kBookkeepingSection, "Sectors", "0"));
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
