#include "backup/version_name.h"

#include <cstdio>

#include "platform/path.h"

namespace backup {
namespace {

bool TwoDigits(std::string_view text, std::size_t at, int& value) {
    if (at + 2 > text.size()) return false;
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
}

}  // namespace

std::string BuildVersionName(std::string_view folder, std::string_view source_path,
                             platform::DayNumber date, platform::ClockTime time) {
    const std::string_view base_name = platform::BaseName(source_path);
    if (base_name.empty()) return {};
    const platform::CivilDate civil = platform::CivilFromDayNumber(date);
    // A time of "no time" (0) or an invalid one is shown as midnight.
    const int hundredths = time > 0 ? time - 1 : 0;
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d-%02d%02d-", ((civil.year % 100) + 100) % 100,
                  civil.month, civil.day, hundredths / 360'000 % 24, hundredths / 6'000 % 60);
    std::string name(folder);
    name += stamp;
    name += base_name;
    return name;
}

std::optional<VersionStamp> ParseVersionName(std::string_view name) {
    VersionStamp stamp;
    if (name.size() < 13 || name[6] != '-' || name[11] != '-') return std::nullopt;
    if (!TwoDigits(name, 0, stamp.year_of_century) || !TwoDigits(name, 2, stamp.month) ||
        !TwoDigits(name, 4, stamp.day) || !TwoDigits(name, 7, stamp.hour) ||
        !TwoDigits(name, 9, stamp.minute)) {
        return std::nullopt;
    }
    if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31 ||
        stamp.hour > 23 || stamp.minute > 59) {
        return std::nullopt;
    }
    stamp.base_name = std::string(name.substr(12));
    return stamp;
}

}  // namespace backup
