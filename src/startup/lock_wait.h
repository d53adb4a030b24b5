// How long a scheduled pass waits for another operation that holds the backup folder before it
// gives up: 15 minutes, or the whole number of minutes in ARCAVEX.INI's
//   [arcavex]
//   LockWaitMinutes=5
// (0 does not wait at all; a value that is not a whole number of 0 to 10080, a week, is the
// default). A window's operations wait until the person stops them.
#pragma once

#include <chrono>

#include "platform/ini_file.h"

namespace startup {

inline constexpr char kLockWaitSection[] = "arcavex";
inline constexpr char kLockWaitKey[] = "LockWaitMinutes";
inline constexpr std::chrono::minutes kDefaultLockWait{15};
inline constexpr std::chrono::minutes kLongestLockWait{7 * 24 * 60};

std::chrono::minutes UnattendedLockWait(const platform::IniFile& ini);

}  // namespace startup
