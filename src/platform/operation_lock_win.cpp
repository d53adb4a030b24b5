// The lock file on Windows: LockFileEx over a range far beyond its words, exclusive, which
// conflicts with every other handle, in this process or another, and goes when its handle is
// closed or its process ends. The words at the file's start stay readable to everyone.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/handle_win.h"
#include "platform/lock_file.h"
#include "platform/native_file.h"

namespace platform::internal {
namespace {

// The locked range: from 2^62 on, far past any words, and within the range that the whole-file
// lock of earlier versions took, so that the two still keep each other out.
constexpr DWORD kLockedFromHigh = 0x40000000;
constexpr DWORD kLockedLengthHigh = 0x3FFFFFFF;

}  // namespace

std::intptr_t OpenLockFile(const std::string& native_path, std::string& refusal) {
    UniqueHandle file = OpenNative(native_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) {
        const DWORD error = GetLastError();
        // No folder, or a medium nobody can write: there is nothing to keep out.
        if (!MeansAbsent(error) && error != ERROR_WRITE_PROTECT) {
            refusal = SystemErrorText(static_cast<int>(error));
        }
        return kNoHandle;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        info.nNumberOfLinks != 1) {
        refusal = "it is not a plain file of its own (a link, or another name leads to it)";
        return kNoHandle;
    }
    return HandleNumber(file.Release());
}

LockTry TryLockWholeFile(std::intptr_t handle) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockedFromHigh;
    if (LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, kLockedLengthHigh, &at)) {
        return LockTry::kTaken;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockTry::kHeldElsewhere;
    return LockTry::kUnavailable;
}

void WriteLockText(std::intptr_t handle, std::string_view text) {
    const HANDLE file = HandleOf(handle);
    LARGE_INTEGER start{};
    // Only words for people: a failure leaves the waiting without a name, nothing worse.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return;
    WriteAll(file, text.data(), text.size());
}

std::string ReadLockText(std::intptr_t handle, std::size_t most) {
    std::string text(most, '\0');
    OVERLAPPED from_start{};
    DWORD got = 0;
    if (!ReadFile(HandleOf(handle), text.data(), static_cast<DWORD>(most), &got, &from_start)) {
        got = 0;
    }
    text.resize(got);
    return text;
}

void CloseLockFile(std::intptr_t handle) { CloseHandle(HandleOf(handle)); }

struct DelayedLockText::Wait {
    std::intptr_t handle;
    std::string text;
    DWORD delay_ms;
    HANDLE ending = nullptr;  // an event: set when the wait is to end
    HANDLE thread = nullptr;
    bool written = false;
};

namespace {

DWORD WINAPI WriteWhenDue(void* argument) {
    auto& wait = *static_cast<DelayedLockText::Wait*>(argument);
    if (WaitForSingleObject(wait.ending, wait.delay_ms) == WAIT_TIMEOUT) {
        WriteLockText(wait.handle, wait.text);
        wait.written = true;
    }
    return 0;
}

}  // namespace

DelayedLockText::DelayedLockText(std::intptr_t handle, std::string text,
                                 std::chrono::milliseconds delay)
    : wait_(new Wait{handle, std::move(text), static_cast<DWORD>(delay.count())}) {
    wait_->ending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wait_->ending != nullptr) {
        wait_->thread = CreateThread(nullptr, 0, WriteWhenDue, wait_.get(), 0, nullptr);
    }
}

DelayedLockText::~DelayedLockText() {
    End();
    if (wait_->ending != nullptr) CloseHandle(wait_->ending);
}

bool DelayedLockText::End() {
    if (wait_->thread != nullptr) {
        SetEvent(wait_->ending);
        WaitForSingleObject(wait_->thread, INFINITE);
        CloseHandle(wait_->thread);
        wait_->thread = nullptr;
    }
    return wait_->written;
}

}  // namespace platform::internal
