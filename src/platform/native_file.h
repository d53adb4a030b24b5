// Whole files by native path, for the catalogue's store (which must look at a file before
// SQLite opens it and must publish a newly built file without ever replacing one that
// appeared meanwhile), the INI file, the error log and the TopSpeed reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

// Up to `count` bytes from the start of a file. NotFound when nothing exists at the path (or
// its folder is missing or not a folder).
Result<std::string> ReadFileStart(const std::string& native_path, std::size_t count);

// The whole file, as ReadFileStart gives its start.
inline Result<std::string> ReadWholeFile(const std::string& native_path) {
    return ReadFileStart(native_path, SIZE_MAX);
}

// ReadFileStart of a file of this program's own in a folder others can write (the backup
// folder's journal): a symbolic link, a folder, or a file that has further names (hard links)
// reads as missing, so that nothing outside the folder is read in its place.
Result<std::string> ReadOwnFileStart(const std::string& native_path, std::size_t count);

// A fresh name for a file being built: ".arcavex-<process id>-<random part>.tmp", hidden (it
// starts with "."), never a version's or a watched file's name, and another at every call.
std::string TemporaryName();

// TemporaryName() in the folder of `native_path`.
std::string TemporaryNameBeside(const std::string& native_path);

// Replaces the file (or creates it) with `bytes`: written to a temporary beside it, flushed,
// then renamed over it, so that a failure leaves the file as it was.
Status WriteFileReplacing(const std::string& native_path, std::string_view bytes);

// Appends `text` at the end of the file, creating it when missing.
Status AppendToFile(const std::string& native_path, std::string_view text);

// Gives the finished file `temporary` the name `target` unless `target` exists; the
// temporary is gone afterwards in every case. NotFound-free: a target that appeared
// meanwhile is reported as kBusy, and the caller uses that one.
Status PublishWithoutReplacing(const std::string& temporary, const std::string& target);

// Moves `temporary` over `target` in one step, replacing it, and makes the rename durable.
Status MoveReplacing(const std::string& temporary, const std::string& target);

// Gives the file `existing` the further name `kept` without replacing anything there: a hard
// link where the file system has them, else a flushed copy. kBusy when `kept` exists.
Status KeepAs(const std::string& existing, const std::string& kept);

// True when both paths name the same file (the same inode).
bool SameFile(const std::string& a, const std::string& b);

void RemoveFileQuietly(const std::string& native_path);

// The names of every entry directly in a folder, in the system's order; none when the folder
// cannot be read.
std::vector<std::string> FolderEntries(const std::string& native_folder);

// A file of this program's own, kept open for appending records, each on disk when Append
// returns. Not thread-safe.
class AppendingFile {
public:
    // Opens the file (creating it) and cuts it to its first `keep` bytes, then flushes its
    // folder, so that a file just created survives a crash. A link is never followed: a
    // symbolic link or a file that has further names found at the path is replaced by a new
    // file (the name alone is removed; nothing it leads to is touched), as ReadOwnFileStart
    // reads such a path as missing.
    static Result<std::unique_ptr<AppendingFile>> Open(const std::string& native_path,
                                                       std::uint64_t keep);
    ~AppendingFile();
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    // Writes all of `bytes` at the end and flushes them.
    Status Append(std::string_view bytes);

private:
    AppendingFile(std::intptr_t handle, std::string native_path)
        : handle_(handle), native_path_(std::move(native_path)) {}
    std::intptr_t handle_;
    std::string native_path_;
};

// How SQLite, which opens files itself, is to be given one: the name to open and the name of
// its file layer (null: its default). On Windows a file whose full path is past 259
// characters goes in the long-path form ("\\?\C:\...") through SQLite's "win32-longpath"
// layer, the one that takes such names; anything else as it is.
struct SqliteFileName {
    std::string path;
    const char* vfs = nullptr;
};
SqliteFileName SqliteFileNameOf(const std::string& native_path);

// True when the file's folder is on a network file system (NFS, SMB/CIFS ...), where SQLite's
// write-ahead log does not work.
bool IsOnNetworkFileSystem(const std::string& native_path);

// True when the file's folder is on a file system mounted read-only (a read-only mount, a
// write-protected volume), where nothing can change the file: SQLite may then read it as
// immutable, needing none of the files it would make beside it.
bool IsOnReadOnlyFileSystem(const std::string& native_path);

// The system's own text for one of its error codes (errno on POSIX, GetLastError's on
// Windows), as SQLite's sqlite3_system_errno gives them.
std::string SystemErrorText(int code);

}  // namespace platform
