#include "platform/clock.h"

namespace platform {
namespace {

constexpr int kHundredthsPerHour = 360'000;
constexpr int kHundredthsPerMinute = 6'000;
constexpr int kHundredthsPerSecond = 100;

// Days from 1970-01-01 to a proleptic Gregorian date (after H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

CivilDate CivilFromDays(std::int64_t z) {
    z += 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

const std::int64_t kEpochOffset = DaysFromCivil(1800, 12, 28);

constexpr std::int64_t kSecondsPerDay = 86'400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// The local stamp of the local moment `local` (seconds since 1970-01-01, local time).
LocalStamp StampOfLocalSeconds(std::int64_t local) {
    const std::int64_t days = FloorDiv(local, kSecondsPerDay);
    const auto second = static_cast<int>(local - days * kSecondsPerDay);
    LocalStamp stamp;
    stamp.date = static_cast<DayNumber>(days - kEpochOffset);
    // Through the stored form, so that exactly midnight gives "no time" as the listing does.
    stamp.time =
        UnpackTime(PackTime(ClockTimeFrom(second / 3600, second / 60 % 60, second % 60, 0)));
    return stamp;
}

// The offset from UTC that the system's conversion applied at `seconds`; none when it failed.
std::optional<std::int64_t> OffsetAt(std::int64_t seconds) {
    const LocalStamp stamp = LocalStampFromUnixSeconds(seconds);
    if (stamp.date == kNoDate || stamp.time < 0) return std::nullopt;
    const std::int64_t second_of_day = stamp.time > 0 ? (stamp.time - 1) / 100 : 0;
    const std::int64_t local =
        (static_cast<std::int64_t>(stamp.date) + kEpochOffset) * kSecondsPerDay + second_of_day;
    return local - seconds;
}

// The one offset of a day of UTC: the same at its first second, its noon and its last, and
// giving back the system's own stamp at each (a zone that counts leap seconds does not).
std::optional<std::int64_t> OffsetOfDay(std::int64_t day) {
    const std::int64_t first = day * kSecondsPerDay;
    const std::optional<std::int64_t> offset = OffsetAt(first);
    if (!offset) return std::nullopt;
    for (const std::int64_t moment : {first + kSecondsPerDay / 2, first + kSecondsPerDay - 1}) {
        if (OffsetAt(moment) != offset) return std::nullopt;
    }
    return offset;
}

}  // namespace

LocalStamp LocalStamps::Of(std::int64_t seconds) {
    const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
    auto found = offsets_.find(day);
    if (found == offsets_.end()) found = offsets_.emplace(day, OffsetOfDay(day)).first;
    if (!found->second) return LocalStampFromUnixSeconds(seconds);
    return StampOfLocalSeconds(seconds + *found->second);
}

DayNumber DayNumberFromCivil(int year, int month, int day) {
    // Roll months outside 1..12 into the year, then let the day roll over the month.
    std::int64_t y = year + (month - 1) / 12;
    int m = (month - 1) % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    const std::int64_t first = DaysFromCivil(y, m + 1, 1);
    return static_cast<DayNumber>(first + (day - 1) - kEpochOffset);
}

CivilDate CivilFromDayNumber(DayNumber day_number) {
    return CivilFromDays(static_cast<std::int64_t>(day_number) + kEpochOffset);
}

ClockTime ClockTimeFrom(int hours, int minutes, int seconds, int hundredths) {
    return hours * kHundredthsPerHour + minutes * kHundredthsPerMinute +
           seconds * kHundredthsPerSecond + hundredths + 1;
}

StoredTime PackTime(ClockTime time) {
    if (time < 1 || time > kLastClockTime) return kEmptyTime;
    const auto q = static_cast<std::uint32_t>(time - 1);
    const std::uint32_t hours = q / kHundredthsPerHour;
    const std::uint32_t minutes = (q % kHundredthsPerHour) / kHundredthsPerMinute;
    const std::uint32_t seconds = (q % kHundredthsPerMinute) / kHundredthsPerSecond;
    const std::uint32_t hundredths = q % kHundredthsPerSecond;
    return hours << 24 | minutes << 16 | seconds << 8 | hundredths;
}

ClockTime UnpackTime(StoredTime stored) {
    if (stored == kEmptyTime) return kNoTime;
    const auto hours = static_cast<int>(stored >> 24);
    const auto minutes = static_cast<int>((stored >> 16) & 0xFF);
    const auto seconds = static_cast<int>((stored >> 8) & 0xFF);
    const auto hundredths = static_cast<int>(stored & 0xFF);
    if (hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99) return -1;
    return ClockTimeFrom(hours, minutes, seconds, hundredths);
}

}  // namespace platform
