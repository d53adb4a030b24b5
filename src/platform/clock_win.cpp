// Local-time conversions on Windows, through the time zone's rules for the year of the
// moment converted (its dynamic rules), so that a moment is converted with the offset in force
// at that moment, not today's: a change of season changes no earlier file's local time.
#include <windows.h>

#include "platform/clock.h"
#include "platform/wide_win.h"

namespace platform {

LocalStamp LocalStampFromUnixSeconds(std::int64_t seconds) {
    const FILETIME utc_time = internal::FileTimeOf(internal::TicksOfUnixSeconds(seconds));
    SYSTEMTIME utc;
    SYSTEMTIME local;
    TIME_ZONE_INFORMATION zone;
    if (!FileTimeToSystemTime(&utc_time, &utc) ||
        !GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone) ||
        !SystemTimeToTzSpecificLocalTime(&zone, &utc, &local)) {
        return {};
    }
    LocalStamp stamp;
    stamp.date = DayNumberFromCivil(local.wYear, local.wMonth, local.wDay);
    // Through the stored form, so that exactly midnight gives "no time" as the listing does.
    stamp.time = UnpackTime(PackTime(ClockTimeFrom(local.wHour, local.wMinute, local.wSecond, 0)));
    return stamp;
}

std::int64_t UnixSecondsFromLocalStamp(LocalStamp stamp) {
    const CivilDate civil = CivilFromDayNumber(stamp.date);
    const ClockTime time = stamp.time > 0 ? stamp.time - 1 : 0;
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(civil.year);
    local.wMonth = static_cast<WORD>(civil.month);
    local.wDay = static_cast<WORD>(civil.day);
    local.wHour = static_cast<WORD>(time / 360'000);
    local.wMinute = static_cast<WORD>(time / 6'000 % 60);
    local.wSecond = static_cast<WORD>(time / 100 % 60);
    SYSTEMTIME utc;
    FILETIME utc_time;
    TIME_ZONE_INFORMATION zone;
    if (!GetTimeZoneInformationForYear(local.wYear, nullptr, &zone) ||
        !TzSpecificLocalTimeToSystemTime(&zone, &local, &utc) ||
        !SystemTimeToFileTime(&utc, &utc_time)) {
        return -1;
    }
    return internal::UnixSecondsOf(internal::TicksOf(utc_time));
}

}  // namespace platform
