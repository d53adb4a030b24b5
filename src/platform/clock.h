// Dates and times as the catalogue keeps them.
//
//   day number   days since 28 December 1800: 1 January 1801 is 4, 5 July 2014 is 77986;
//                0 is "no date". Valid dates run from 4 to 2,994,626 (31 December 9999).
//   clock time   hundredths of a second since midnight, plus one: 1 is 00:00:00.00,
//                8,640,000 is 23:59:59.99; 0 is "no time".
//   stored time  the four bytes of a time field, in the order hundredths, seconds, minutes,
//                hours; as a little-endian number: h*16777216 + m*65536 + s*256 + hh.
//                Four zero bytes are the empty time.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace platform {

using DayNumber = std::int32_t;
using ClockTime = std::int32_t;
using StoredTime = std::uint32_t;

inline constexpr DayNumber kNoDate = 0;
inline constexpr ClockTime kNoTime = 0;
inline constexpr StoredTime kEmptyTime = 0;
inline constexpr ClockTime kLastClockTime = 8'640'000;

struct CivilDate {
    int year;
    int month;  // 1..12
    int day;    // 1..31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Day number of a proleptic Gregorian date (valid or not: 30 February rolls over).
DayNumber DayNumberFromCivil(int year, int month, int day);
CivilDate CivilFromDayNumber(DayNumber day_number);

// Clock time of a time of day; `hundredths` 0..99.
ClockTime ClockTimeFrom(int hours, int minutes, int seconds, int hundredths);

// Clock time to stored time: a clock time below 1 or above 8,640,000 gives the empty time.
StoredTime PackTime(ClockTime time);

// Stored time to clock time: the empty time gives 0; hours above 23, minutes or seconds above
// 59, or hundredths above 99 give -1.
ClockTime UnpackTime(StoredTime stored);

// A moment in local time as a directory listing reports it: the day number and the clock
// time in whole seconds. A moment at exactly 00:00:00 has the clock time 0, as a stored time
// of four zero bytes unpacks.
struct LocalStamp {
    DayNumber date = kNoDate;
    ClockTime time = kNoTime;
    friend bool operator==(const LocalStamp&, const LocalStamp&) = default;
};

// The local date and time of a moment given in seconds since 1970-01-01 UTC, with the
// time-zone rules in force at that moment.
LocalStamp LocalStampFromUnixSeconds(std::int64_t seconds);

// LocalStampFromUnixSeconds for the many moments of one operation (the files a pass lists):
// the zone's offset is worked out once for each day of UTC that keeps one offset from its
// first second to its last, and applied to the other moments of that day; a day with a change
// of offset, or whose conversions do not follow one offset, converts each moment as that
// function does. The zone's rules are taken as they are at a day's first moment: make a new
// one for each operation.
class LocalStamps {
public:
    LocalStamp Of(std::int64_t seconds);

private:
    // A day of UTC, by its number since 1970-01-01: its offset, or none when it has no one.
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> offsets_;
};

// The moment (seconds since 1970-01-01 UTC) of a local date and whole-second time. Times of
// no time (0) count as midnight.
std::int64_t UnixSecondsFromLocalStamp(LocalStamp stamp);

}  // namespace platform
