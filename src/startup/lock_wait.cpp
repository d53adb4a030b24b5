/*
 * Parses the wait strictly: text that is not wholly a number in range yields the default, never a
 * partial reading.
 */
#include "startup/lock_wait.h"

#include <charconv>
#include <string>

namespace startup {

std::chrono::minutes UnattendedLockWait(const platform::IniFile& ini) {
    const std::string text = ini.Read(kLockWaitSection, kLockWaitKey);
    long minutes = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, minutes);
    // from_chars reads "5m" as 5 without an error; only stop != end rejects it.
    if (text.empty() || error != std::errc() || stop != end || minutes < 0 ||
        minutes > kLongestLockWait.count()) {
        return kDefaultLockWait;
    }
    return std::chrono::minutes(minutes);
}

}  // namespace startup
