// How the resident mode (arcavex /WATCH) watches, from ARCAVEX.INI:
//   [arcavex]
//   WatchSettleMilliseconds=2000   how long a changed file must stay quiet before it is stored
//   WatchPollMilliseconds=5000     how often sizes and times are looked at where the system's
//                                  change notification cannot be trusted
//   WatchPolling=Yes               look at sizes and times for every file, never notification
// A value that is not a whole number in its range is the default.
#pragma once

#include <chrono>

#include "platform/ini_file.h"

namespace startup {

struct WatchSettings {
    std::chrono::milliseconds settle{2000};
    std::chrono::milliseconds poll{5000};
    bool polling_only = false;
};

WatchSettings ReadWatchSettings(const platform::IniFile& ini);

}  // namespace startup
