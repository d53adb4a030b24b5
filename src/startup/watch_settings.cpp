/*
 * Turns the watch entries of the INI file into a WatchSettings. Each entry falls back by itself to
 * the struct's initial value, so one bad entry leaves the others in force.
 */
#include "startup/watch_settings.h"

#include <charconv>
#include <string>

#include "platform/text.h"

namespace startup {
namespace {

constexpr char kSection[] = "arcavex";
constexpr long kLongest = 24L * 60 * 60 * 1000;  // a day

std::chrono::milliseconds Milliseconds(const platform::IniFile& ini, const char* key, long lowest,
                                       std::chrono::milliseconds otherwise) {
    const std::string text = ini.Read(kSection, key);
    long value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, and stopping short of the end refuses the
    // text, so "2000ms" gives the default.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < lowest || value > kLongest) {
        return otherwise;
    }
    return std::chrono::milliseconds(value);
}

}  // namespace

WatchSettings ReadWatchSettings(const platform::IniFile& ini) {
    WatchSettings settings;
    settings.settle = Milliseconds(ini, "WatchSettleMilliseconds", 0, settings.settle);
    // A poll more often than this would cost a busy loop over many files.
    settings.poll = Milliseconds(ini, "WatchPollMilliseconds", 100, settings.poll);
    // Anything but YES, such as "1", leaves polling_only false.
    settings.polling_only = platform::UpperCase(ini.Read(kSection, "WatchPolling")) == "YES";
    return settings;
}

}  // namespace startup
