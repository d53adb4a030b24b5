#include "platform/clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace platform {
namespace {

TEST(DayNumber, CountsDaysFromTheEndOf1800) {
    struct Case {
        const char* name;
        CivilDate date;
        DayNumber day_number;
    } const cases[] = {
        {"the epoch", {1800, 12, 28}, 0},
        {"first of 1801", {1801, 1, 1}, 4},
        {"a known date", {2014, 7, 5}, 77986},
        {"leap day 2000", {2000, 2, 29}, DayNumberFromCivil(2000, 3, 1) - 1},
        {"last valid date", {9999, 12, 31}, 2994626},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayNumberFromCivil(c.date.year, c.date.month, c.date.day), c.day_number);
        EXPECT_EQ(CivilFromDayNumber(c.day_number), c.date);
    }
    // Days and months roll over as the runtime's date arithmetic does.
    EXPECT_EQ(DayNumberFromCivil(2013, 2, 29), DayNumberFromCivil(2013, 3, 1));
    EXPECT_EQ(DayNumberFromCivil(2013, 13, 1), DayNumberFromCivil(2014, 1, 1));
    EXPECT_EQ(DayNumberFromCivil(2014, 1, 0), DayNumberFromCivil(2013, 12, 31));
}

TEST(PackTime, GivesTheEmptyTimeOutsideTheDay) {
    struct Case {
        const char* name;
        ClockTime time;
        StoredTime stored;
    } const cases[] = {
        {"no time", 0, kEmptyTime},
        {"negative", -5, kEmptyTime},
        {"one past the last hundredth", 8'640'001, kEmptyTime},
        {"midnight packs to four zero bytes", 1, kEmptyTime},
        {"one hundredth after midnight", 2, 0x00000001},
        {"09:30:15", 3'421'501, 152'964'864},
        {"last hundredth of the day", 8'640'000, 0x173B3B63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PackTime(c.time), c.stored);
    }
}

TEST(UnpackTime, RejectsFieldsOutOfRange) {
    struct Case {
        const char* name;
        StoredTime stored;
        ClockTime time;
    } const cases[] = {
        // clang-format off
        {"empty time", kEmptyTime, 0},
        {"09:30:15", 152'964'864, 3'421'501},
        {"23:59:59.99", 0x173B3B63, 8'640'000},
        {"hours 24", 0x18000000, -1},
        {"minutes 60", 0x003C0000, -1},
        {"seconds 60", 0x00003C00, -1},
        {"hundredths 100", 0x00000064, -1},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnpackTime(c.stored), c.time);
    }
    // Copying a stored time through both conversions keeps a valid one and empties the rest.
    EXPECT_EQ(PackTime(UnpackTime(152'964'864)), 152'964'864u);
    EXPECT_EQ(PackTime(UnpackTime(0x18000000)), kEmptyTime);
}

// On POSIX the zone is set here; Windows reads no TZ once running, so there the suite runs in
// the zone every test is started in (Europe/Madrid, from the test's environment).
class LocalTimeInZone : public ::testing::Test {
protected:
#ifndef _WIN32
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        had_ = tz != nullptr;
        setenv("TZ", "Europe/Madrid", 1);
        tzset();
    }
    void TearDown() override {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::string saved_;
    bool had_ = false;
#endif
};

TEST_F(LocalTimeInZone, UsesTheRulesInForceAtTheMoment) {
    // 2014-07-05 07:30:47 UTC is 09:30:47 summer time in Madrid; 2014-01-05 the same UTC
    // hour is 08:30:47 winter time.
    const LocalStamp summer = LocalStampFromUnixSeconds(1404545447);
    EXPECT_EQ(summer.date, 77986);
    EXPECT_EQ(summer.time, ClockTimeFrom(9, 30, 47, 0));
    const LocalStamp winter = LocalStampFromUnixSeconds(1388907047);
    EXPECT_EQ(winter.time, ClockTimeFrom(8, 30, 47, 0));
    EXPECT_EQ(UnixSecondsFromLocalStamp(summer), 1404545447);
}

TEST_F(LocalTimeInZone, MidnightHasNoTime) {
    const LocalStamp midnight{DayNumberFromCivil(2014, 7, 5), kNoTime};
    const std::int64_t seconds = UnixSecondsFromLocalStamp(midnight);
    EXPECT_EQ(LocalStampFromUnixSeconds(seconds), midnight);
    EXPECT_EQ(LocalStampFromUnixSeconds(seconds + 1).time, ClockTimeFrom(0, 0, 1, 0));
}

}  // namespace
}  // namespace platform
