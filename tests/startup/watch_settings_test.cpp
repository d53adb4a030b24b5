// What ARCAVEX.INI sets of the resident mode: each value within its range, anything else the
// default.
#include "startup/watch_settings.h"

#include <gtest/gtest.h>

#include "support/temp_working_folder.h"

namespace startup {
namespace {

using std::chrono::milliseconds;

// Each row of the table gives one INI text and the three values that must come back from it. The
// rows sit on both sides of the limits: a poll of 100 is taken and 99 falls back to 5000; a settle
// of 0 or 86400000 is taken, while 86400001, -1 and 2s fall back to 2000.
TEST(WatchSettings, TheIniSetsEachValueInItsRangeAndAnythingElseIsTheDefault) {
    const struct {
        const char* name;
        // Null stands for no INI file at all, which is a different case from a file without the
        // keys.
        const char* ini;
        // In the order settle, poll, polling_only. A key the row's text leaves out is expected at
        // its default: 2000 ms, 5000 ms or false.
        WatchSettings expected;
    } kCases[] = {
        {"no file", nullptr, {milliseconds(2000), milliseconds(5000), false}},
        {"all three",
         "[arcavex]\r\nWatchSettleMilliseconds=300\r\nWatchPollMilliseconds=1000\r\n"
         "WatchPolling=Yes\r\n",
         {milliseconds(300), milliseconds(1000), true}},
        {"letter case and blanks",
         "[ARCAVEX]\r\nwatchsettlemilliseconds = 0 \r\nwatchpolling=yes\r\n",
         {milliseconds(0), milliseconds(5000), true}},
        {"polling anything but yes",
         "[arcavex]\r\nWatchPolling=1\r\n",
         {milliseconds(2000), milliseconds(5000), false}},
        {"the shortest poll",
         "[arcavex]\r\nWatchPollMilliseconds=100\r\n",
         {milliseconds(2000), milliseconds(100), false}},
        {"a poll too short",
         "[arcavex]\r\nWatchPollMilliseconds=99\r\n",
         {milliseconds(2000), milliseconds(5000), false}},
        {"a day",
         "[arcavex]\r\nWatchSettleMilliseconds=86400000\r\n",
         {milliseconds(86400000), milliseconds(5000), false}},
        {"past a day",
         "[arcavex]\r\nWatchSettleMilliseconds=86400001\r\n",
         {milliseconds(2000), milliseconds(5000), false}},
        {"negative",
         "[arcavex]\r\nWatchSettleMilliseconds=-1\r\n",
         {milliseconds(2000), milliseconds(5000), false}},
        {"not a number",
         "[arcavex]\r\nWatchSettleMilliseconds=2s\r\n",
         {milliseconds(2000), milliseconds(5000), false}},
    };
    // A new folder for each row keeps the INI of one row from being read by the next.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorkingFolder folder;
        if (c.ini != nullptr) folder.WriteFile("ARCAVEX.INI", c.ini);
        // The path is built even when no file was written, so the first row shows that a missing
        // file gives the defaults.
        const platform::IniFile ini((folder.path() / "ARCAVEX.INI").string());
        const WatchSettings read = ReadWatchSettings(ini);
        EXPECT_EQ(read.settle, c.expected.settle);
        EXPECT_EQ(read.poll, c.expected.poll);
        EXPECT_EQ(read.polling_only, c.expected.polling_only);
    }
}

}  // namespace
}  // namespace startup
