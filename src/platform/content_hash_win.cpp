/*
 * Hashes a file through one handle, in reads of up to 1 MiB that go straight to a ContentHasher. A
 * failed call ends the function at once, with its system error turned into a Status by
 * ReadFailure.
 */
#include <windows.h>

#include <vector>

#include "platform/content_hash.h"
#include "platform/file_system.h"
#include "platform/handle_win.h"
#include "platform/native_file.h"

namespace platform {
namespace {

// Takes the error as an argument, so that it is fetched before building the message can change it.
Status ReadFailure(DWORD error, const std::string& native_path) {
    if (internal::MeansAbsent(error)) return Status::NotFound("no such file", native_path);
    return Status::IoError(
        "cannot read " + native_path + ": " + SystemErrorText(static_cast<int>(error)),
        native_path);
}

}  // namespace

Result<FileContent> HashFileContent(
    const std::string& native_path,
    const std::function<void(std::uint64_t read, std::uint64_t total)>& progress) {
    constexpr std::size_t kReadBytes = std::size_t{1} << 20;
    const internal::UniqueHandle file =
        internal::OpenNative(native_path, GENERIC_READ, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file) return ReadFailure(GetLastError(), native_path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return ReadFailure(GetLastError(), native_path);
    // On the heap, since 1 MiB is a Windows thread's whole stack by default.
    std::vector<char> buffer(kReadBytes);
    ContentHasher hasher;
    std::uint64_t done = 0;
    std::uint64_t next_told = kCopyProgressBytes;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                      nullptr)) {
            return ReadFailure(GetLastError(), native_path);
        }
        // A read that succeeds with no bytes marks the end of the file.
        if (got == 0) break;
        hasher.Update(buffer.data(), got);
        done += got;
        if (progress && done >= next_told) {
            // The total was taken before the first read, so `done` can pass it if the file grows
            // meanwhile.
            progress(done, static_cast<std::uint64_t>(size.QuadPart));
            next_told = done + kCopyProgressBytes;
        }
    }
    return hasher.Content();
}

}  // namespace platform
