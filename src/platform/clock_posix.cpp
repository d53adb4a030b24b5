// Local-time conversions through the C library, which applies the time-zone rules in force
// at the moment converted.
#include <ctime>

#include "platform/clock.h"

namespace platform {

LocalStamp LocalStampFromUnixSeconds(std::int64_t seconds) {
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) return {};
    LocalStamp stamp;
    stamp.date = DayNumberFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Through the stored form, so that exactly midnight gives "no time" as the listing does.
    stamp.time = UnpackTime(PackTime(
        ClockTimeFrom(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0)));
    return stamp;
}

std::int64_t UnixSecondsFromLocalStamp(LocalStamp stamp) {
    const CivilDate civil = CivilFromDayNumber(stamp.date);
    const ClockTime time = stamp.time > 0 ? stamp.time - 1 : 0;
    std::tm local{};
    local.tm_year = civil.year - 1900;
    local.tm_mon = civil.month - 1;
    local.tm_mday = civil.day;
    local.tm_hour = time / 360'000;
    local.tm_min = time / 6'000 % 60;
    local.tm_sec = time / 100 % 60;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace platform
