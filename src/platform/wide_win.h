// UTF-8 texts for the wide-character Win32 API: the catalogue and the native paths are UTF-8,
// the system's calls take UTF-16.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::internal {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// A native path as the wide calls take it: one whose full form is past 259 characters (a
// relative one counts with the current folder it is resolved against) made full and given
// the long-path prefix ("\\?\C:\..." or "\\?\UNC\server\share\..."), so that no length
// limit applies; any other as it is.
std::wstring WidePath(const std::string& native_path);

// 100-nanosecond ticks since 1601-01-01 UTC, as a FILETIME holds them.
std::uint64_t TicksOf(const FILETIME& time);
FILETIME FileTimeOf(std::uint64_t ticks);

// Whole seconds since 1970-01-01 UTC of a tick count, rounded down, and back.
std::int64_t UnixSecondsOf(std::uint64_t ticks);
std::uint64_t TicksOfUnixSeconds(std::int64_t seconds);

}  // namespace platform::internal
