#include "platform/clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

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

// A pass converts its files' times through the offset of each day; every moment must come
// out as the system converts it alone: across changes of season at the hour (Madrid) and at
// the half hour (Lord Howe, whose change is of 30 minutes), in a zone of half hours (St.
// John's), in one without changes, and in one that counts leap seconds.
TEST_F(LocalTimeInZone, ManyMomentsConvertAsEachAlone) {
    struct Zone {
        const char* name;
        std::int64_t change;  // a moment near which the offset changes
    } const zones[] = {
        {"Europe/Madrid", 1396141200},        // 2014-03-30 01:00 UTC
        {"Europe/Madrid", 1414285200},        // 2014-10-26 01:00 UTC
        {"Australia/Lord_Howe", 1396710000},  // 2014-04-05 15:00 UTC
        {"America/St_Johns", 1394343000},     // 2014-03-09 05:30 UTC
        {"UTC", 1400000000},
        {"right/Europe/Madrid", 1483228826},  // the leap second at the end of 2016
    };
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::int64_t> any_moment(-2'208'988'800, 4'102'444'800);
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.name);
#ifndef _WIN32
        setenv("TZ", zone.name, 1);
        tzset();
#endif
        LocalStamps stamps;
        std::vector<std::int64_t> moments;
        // Two days either side of the change, a moment every 7 minutes 13 seconds, and every
        // second of the three minutes around it.
        constexpr std::int64_t kTwoDays = 2 * std::int64_t{86'400};
        for (std::int64_t t = zone.change - kTwoDays; t < zone.change + kTwoDays; t += 433) {
            moments.push_back(t);
        }
        for (std::int64_t t = zone.change - 90; t <= zone.change + 90; ++t) moments.push_back(t);
        for (int i = 0; i < 2000; ++i) moments.push_back(any_moment(random));
        for (const std::int64_t moment : moments) {
            ASSERT_EQ(stamps.Of(moment), LocalStampFromUnixSeconds(moment)) << moment;
        }
    }
}

}  // namespace
}  // namespace platform
