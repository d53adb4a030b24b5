/*
 * Opens Windows files and moves bytes between open handles, reporting failures as system error
 * codes with 0 for success. CopyFileBytes reads one buffer at a time and passes it to WriteAll,
 * which loops over short writes. Both advance the handles' file positions and leave closing to the
 * caller.
 */
#include "platform/handle_win.h"

#include <algorithm>
#include <vector>

#include "platform/file_system.h"
#include "platform/wide_win.h"

namespace platform::internal {

UniqueHandle OpenNative(const std::string& native_path, DWORD access, DWORD disposition,
                        DWORD flags) {
    // A failed open gives INVALID_HANDLE_VALUE, so the returned UniqueHandle tests false.
    return UniqueHandle(CreateFileW(WidePath(native_path).c_str(), access, kShareAll, nullptr,
                                    disposition, flags, nullptr));
}

DWORD WriteAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so 5 GiB goes out in at least five calls.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr)) return GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;  // a write that makes no progress never will
        data += written;
        size -= written;
    }
    return 0;
}

DWORD CopyFileBytes(HANDLE source, HANDLE target, std::uint64_t write_limit,
                    std::uint64_t most_bytes, const std::function<void(std::uint64_t)>& copied,
                    ContentHasher* hasher) {
    constexpr std::size_t kBufferBytes = std::size_t{256} * 1024;
    std::vector<char> buffer(kBufferBytes);
    std::uint64_t written = 0;
    std::uint64_t next_told = kCopyProgressBytes;
    for (std::uint64_t read_so_far = 0; read_so_far < most_bytes;) {
        const auto wanted =
            static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), most_bytes - read_so_far));
        DWORD got = 0;
        if (!ReadFile(source, buffer.data(), wanted, &got, nullptr)) return GetLastError();
        if (got == 0) return 0;
        read_so_far += got;
        if (hasher != nullptr) hasher->Update(buffer.data(), got);
        // `written` never passes `write_limit`, so the subtraction cannot wrap. With a limit of
        // 100000 and 262144 bytes read, 100000 are written before ERROR_DISK_FULL; a source of
        // exactly 100000 bytes succeeds.
        const std::uint64_t allowed = std::min<std::uint64_t>(got, write_limit - written);
        if (const DWORD error = WriteAll(target, buffer.data(), static_cast<std::size_t>(allowed));
            error != 0) {
            return error;
        }
        if (allowed < got) return ERROR_DISK_FULL;
        written += allowed;
        if (copied && written >= next_told) {
            copied(written);
            // Counted from the bytes really written, so one large step gives one call.
            next_told = written + kCopyProgressBytes;
        }
    }
    return 0;
}

bool MeansAbsent(DWORD error) {
    // Other errors, such as ERROR_ACCESS_DENIED, do not count as absence.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
           error == ERROR_FILENAME_EXCED_RANGE;
}

}  // namespace platform::internal
