// The lock file on Windows: LockFileEx over the whole file, exclusive, which conflicts with
// every other handle, in this process or another, and goes when its handle is closed or its
// process ends.
#include <windows.h>

#include "platform/handle_win.h"
#include "platform/lock_file.h"
#include "platform/native_file.h"

namespace platform::internal {

std::intptr_t OpenLockFile(const std::string& native_path, std::string& refusal) {
    UniqueHandle file = OpenNative(native_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file) return HandleNumber(file.Release());
    const DWORD error = GetLastError();
    // No folder, or a medium nobody can write: there is nothing to keep out.
    if (!MeansAbsent(error) && error != ERROR_WRITE_PROTECT) {
        refusal = SystemErrorText(static_cast<int>(error));
    }
    return kNoHandle;
}

LockTry TryLockWholeFile(std::intptr_t handle) {
    OVERLAPPED from_start{};
    if (LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &from_start)) {
        return LockTry::kTaken;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockTry::kHeldElsewhere;
    return LockTry::kUnavailable;
}

void CloseLockFile(std::intptr_t handle) { CloseHandle(HandleOf(handle)); }

}  // namespace platform::internal
