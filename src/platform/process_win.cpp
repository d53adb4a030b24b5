/*
 * Answers process.h from Win32 and the system's cryptography library, with no state shared between
 * the functions.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <chrono>

#include "platform/process.h"
#include "platform/wide_win.h"

namespace platform::internal {

std::uint64_t CurrentProcessId() { return GetCurrentProcessId(); }

std::string HostName() {
    // MAX_COMPUTERNAME_LENGTH leaves out the terminating null, hence the extra element.
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return {};
    // On success `length` has become the count without the null, so it bounds the view exactly.
    return Narrow(std::wstring_view(name, length));
}

std::uint64_t RandomBits() {
    std::uint64_t random = 0;
    // Zero is success; the preferred-generator flag requires the null algorithm handle.
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) {
        return random;
    }
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace platform::internal
