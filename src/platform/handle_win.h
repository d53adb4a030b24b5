// The file handles of the Windows side of the platform layer, and the byte-moving loop every
// copy there goes through.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/content_hash.h"

namespace platform::internal {

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~UniqueHandle() {
        if (*this) CloseHandle(handle_);
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Gives the handle up without closing it, to an owner of another kind.
    HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // Closes now; 0 or the error of the close.
    DWORD Close() {
        return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

// The system-neutral headers keep a handle as a number (on POSIX it is a descriptor): these
// turn one into the other and back.
inline std::intptr_t HandleNumber(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
inline HANDLE HandleOf(std::intptr_t number) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a HANDLE made a number goes back as it came
    return reinterpret_cast<HANDLE>(number);
}

// Every other program may read, write, rename and delete a file this one holds open, as it
// could on POSIX.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW of a native path with the given access and disposition, shared with everyone.
UniqueHandle OpenNative(const std::string& native_path, DWORD access, DWORD disposition,
                        DWORD flags = FILE_ATTRIBUTE_NORMAL);

// Writes all of `data`; 0 or the system's error.
DWORD WriteAll(HANDLE file, const char* data, std::size_t size);

// Copies every byte of `source` from its current position to `target` at its current
// position, up to the end of the source or `most_bytes`, whichever comes first. Once
// `write_limit` bytes are written the next write fails as on a full disk. `copied`, when given,
// hears of the bytes written so far each time another kCopyProgressBytes are; `hasher`, when
// given, takes every byte read. 0 or the error.
DWORD CopyFileBytes(HANDLE source, HANDLE target, std::uint64_t write_limit = UINT64_MAX,
                    std::uint64_t most_bytes = UINT64_MAX,
                    const std::function<void(std::uint64_t)>& copied = {},
                    ContentHasher* hasher = nullptr);

// The error of a call that failed, as the system's error codes and NotFound tests see it.
bool MeansAbsent(DWORD error);

}  // namespace platform::internal
