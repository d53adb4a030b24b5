/*
 * Gives tests the Windows side of the same helpers, through Win32 calls. Times pass through
 * 100-nanosecond ticks counted from 1601, and SetModifiedSeconds and ModifiedSeconds convert with
 * the same three constants so that they undo each other. RemoveFolderTree prepares a long-path
 * name and leaves the contents to the recursive RemoveBelow. The probes for locks and read-only
 * files try the operation and clean up after themselves.
 */
#include <windows.h>

#include <string>

#include "platform/native_file.h"
#include "support/clone_probe.h"
#include "support/test_files.h"

namespace testing_support {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr long kNanosecondsPerTick = 100;
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;  // 1601-01-01 to 1970-01-01

// Below `prefixed` (a path with the long-path prefix, which the system takes as it is: no
// length limit, and no name in it is read as a drive or a device).
void RemoveBelow(const std::wstring& prefixed) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW((prefixed + L"\\*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The name is copied because the next FindNextFileW call writes over the find data.
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = prefixed + L"\\" + name;
        const DWORD attributes = found.dwFileAttributes;
        // DeleteFileW refuses a read-only file, so the attributes are reset first. The branches
        // below use the copy taken before the reset.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            DeleteFileW(path.c_str());
            continue;
        }
        // A junction or a folder link is removed as an entry and not entered; going into it would
        // delete the files of the folder it points to.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) RemoveBelow(path);
        RemoveDirectoryW(path.c_str());
    } while (FindNextFileW(search, &found));
    // An open search keeps a handle on the folder, so it is closed before the caller removes that
    // folder.
    FindClose(search);
}

}  // namespace

bool MakeSystemFile(const std::filesystem::path& file) {
    const HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (made == INVALID_HANDLE_VALUE) return false;
    CloseHandle(made);
    // The attribute is read back, so true means that the file system really kept it.
    return IsSystemFile(file);
}

bool IsSystemFile(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the system bit too, so without the first test a
    // missing file would pass for a system file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
}

void RemoveFolderTree(const std::filesystem::path& folder) {
    std::error_code ignored;
    // The prefix switches off the resolving of relative names, so the path is made absolute before
    // it is added.
    const std::wstring prefixed = L"\\\\?\\" + std::filesystem::absolute(folder, ignored).wstring();
    RemoveBelow(prefixed);
    // RemoveBelow empties the folder but leaves the folder itself, which is removed here.
    SetFileAttributesW(prefixed.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(prefixed.c_str());
}

std::filesystem::path MakeUniqueFolder(const char* prefix) {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path folder =
            temporary / (std::string(prefix) + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
        // Creating the folder is also the test that the name is unused, so two callers cannot both
        // get the same one.
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        // Only a name already taken is worth another attempt; a missing parent or a denied access
        // would fail each time.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool SetModifiedSeconds(const std::filesystem::path& file, std::int64_t seconds, long nanoseconds) {
    // FILE_FLAG_BACKUP_SEMANTICS lets the call open folders as well as files.
    const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Second 0 with 500 nanoseconds gives 116444736000000000 + 5 ticks. Anything below 100
    // nanoseconds is dropped.
    const auto ticks = static_cast<std::uint64_t>((seconds + kUnixEpochSeconds) * kTicksPerSecond +
                                                  nanoseconds / kNanosecondsPerTick);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The null pointer leaves the creation time alone; the last access and last write times both
    // get the new value.
    const bool set = SetFileTime(handle, nullptr, &time, &time) != 0;
    CloseHandle(handle);
    return set;
}

bool ModifiedSeconds(const std::filesystem::path& file, std::int64_t& seconds, long* nanoseconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return false;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    // Times before 1970 come out as a negative second with a positive remainder: 5 ticks before
    // the epoch is second -1 and 999999500 nanoseconds.
    seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds;
    if (nanoseconds != nullptr) {
        *nanoseconds = static_cast<long>(ticks % kTicksPerSecond) * kNanosecondsPerTick;
    }
    return true;
}

bool ClonesCopies() { return false; }

bool WholeFileLockIsFree(const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED from_start{};
    // The range starts at offset 0 and has the greatest length two DWORDs can give. Without
    // LOCKFILE_FAIL_IMMEDIATELY the call would wait for the other holder instead of answering.
    const bool free = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                 MAXDWORD, MAXDWORD, &from_start) != 0;
    if (free) UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &from_start);
    CloseHandle(handle);
    return free;
}

// Windows keeps every writer out of a read-only file, an administrator too; wine run by root
// may not, so it is tried.
bool WritesReadOnlyFiles() {
    const std::filesystem::path probe =
        std::filesystem::temp_directory_path() /
        ("arcavex-read-only-" + std::to_string(GetCurrentProcessId()));
    const HANDLE made = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_READONLY, nullptr);
    if (made == INVALID_HANDLE_VALUE) return false;
    CloseHandle(made);
    // The read-only attribute does not bind the handle that created the file, so only this second
    // open shows whether writers are kept out.
    const HANDLE written = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (written != INVALID_HANDLE_VALUE) CloseHandle(written);
    // The attribute must go before the probe can be deleted.
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(probe.c_str());
    return written != INVALID_HANDLE_VALUE;
}

std::string FullDiskText() { return platform::SystemErrorText(ERROR_DISK_FULL); }

UnsharedOpen::UnsharedOpen(const std::filesystem::path& file) {
    // A share mode of 0 makes other opens of the file fail while this handle lives. It also makes
    // this open fail when somebody else already has the file open, and handle_ is then left unset.
    const HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<std::intptr_t>(handle);
}

UnsharedOpen::~UnsharedOpen() {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle made a number goes back as it came
    if (held()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace testing_support
