#include "platform/wide_win.h"

namespace platform::internal {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;
constexpr std::size_t kMostShortPath = 259;

}  // namespace

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring WidePath(const std::string& native_path) {
    std::wstring wide = Widen(native_path);
    if (wide.starts_with(L"\\\\?\\")) return wide;
    // A full path ("C:\...", "\\server\...") short enough is taken as it is; a relative one
    // is resolved by the system against the current folder, within the same limit, so its
    // length is that of its full form.
    const bool full =
        (wide.size() >= 3 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/')) ||
        wide.starts_with(L"\\\\") || wide.starts_with(L"//");
    if (full && wide.size() <= kMostShortPath) return wide;
    // The prefix turns off the system's own parsing: the path must be full, with "\" only.
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring made_full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, made_full.data(), nullptr);
    if (written == 0 || written >= length) return wide;
    made_full.resize(written);
    if (made_full.size() <= kMostShortPath) return Widen(native_path);
    // A device ("\\.\NUL") or a path with the prefix already is not made longer.
    if (made_full.starts_with(L"\\\\.\\") || made_full.starts_with(L"\\\\?\\")) return made_full;
    if (made_full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + made_full.substr(2);
    return L"\\\\?\\" + made_full;
}

std::uint64_t TicksOf(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(std::uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

std::int64_t UnixSecondsOf(std::uint64_t ticks) {
    return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds;
}

std::uint64_t TicksOfUnixSeconds(std::int64_t seconds) {
    if (seconds < -kUnixEpochSeconds) return 0;
    return static_cast<std::uint64_t>(seconds + kUnixEpochSeconds) * kTicksPerSecond;
}

}  // namespace platform::internal
