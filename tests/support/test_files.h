// What the test fixtures need of the system beyond std::filesystem, one file per system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testing_support {

// A new, empty folder below the system's temporary folder, named `prefix` and a unique part.
std::filesystem::path MakeUniqueFolder(const char* prefix);

// Makes a system file at `file`: one that is there but is never a watched file or a version,
// so it is never listed, copied from nor deleted. On POSIX a pipe (which a copy must not wait
// on), on Windows a file with the system attribute. False when it cannot be made.
bool MakeSystemFile(const std::filesystem::path& file);
// Whether `file` is still the system file MakeSystemFile made.
bool IsSystemFile(const std::filesystem::path& file);

// Removes the folder and everything below it, read-only files too, however long their paths;
// a link is removed, never followed.
void RemoveFolderTree(const std::filesystem::path& folder);

// The file's modification time (and access time) set to `seconds` since 1970 UTC and the
// fraction `nanoseconds`, as finely as the system keeps times (100 ns on Windows).
bool SetModifiedSeconds(const std::filesystem::path& file, std::int64_t seconds,
                        long nanoseconds = 0);

// The file's modification time in whole seconds since 1970 UTC, and its fraction of a second
// in `nanoseconds` when asked; false when it has none.
bool ModifiedSeconds(const std::filesystem::path& file, std::int64_t& seconds,
                     long* nanoseconds = nullptr);

// Whether another program could lock the whole of `file` now, as the operations lock locks its
// file: tried through a new handle of its own and let go at once. False when the file cannot
// be opened for writing.
bool WholeFileLockIsFree(const std::filesystem::path& file);

// Whether this process may open for writing a file that is read-only to everyone (root can on
// POSIX, and so can wine's Windows programs run by root).
bool WritesReadOnlyFiles();

// The system's words for a full disk, as the platform's messages give them.
std::string FullDiskText();

// Holds `file` open as a program that shares it with nobody does (Windows: share mode 0, so
// that no other handle may read, write, rename or delete it) until it goes away. POSIX has no
// such open: there held() is false and nothing is held.
class UnsharedOpen {
public:
    explicit UnsharedOpen(const std::filesystem::path& file);
    ~UnsharedOpen();
    UnsharedOpen(const UnsharedOpen&) = delete;
    UnsharedOpen& operator=(const UnsharedOpen&) = delete;
    bool held() const { return handle_ != 0; }

private:
    std::intptr_t handle_ = 0;  // the system's handle as a number, 0 for none
};

}  // namespace testing_support
