// Native-path helpers for the catalogue's store, which must look at a file before SQLite
// opens it and must publish a newly built file without ever replacing one that appeared
// meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace platform {

// Up to `count` bytes from the start of a file. NotFound when nothing exists at the path (or
// its folder is missing or not a folder).
Result<std::string> ReadFileStart(const std::string& native_path, std::size_t count);

// The whole file, as ReadFileStart gives its start.
inline Result<std::string> ReadWholeFile(const std::string& native_path) {
    return ReadFileStart(native_path, SIZE_MAX);
}

// A name in the same folder as `native_path` for a file being built, unique to this process.
std::string TemporaryNameBeside(const std::string& native_path);

// Gives the finished file `temporary` the name `target` unless `target` exists; the
// temporary is gone afterwards in every case. NotFound-free: a target that appeared
// meanwhile is reported as kBusy, and the caller uses that one.
Status PublishWithoutReplacing(const std::string& temporary, const std::string& target);

// Moves `temporary` over `target` in one step, replacing it, and makes the rename durable.
Status ReplaceFile(const std::string& temporary, const std::string& target);

// Gives the file `existing` the further name `kept` without replacing anything there: a hard
// link where the file system has them, else a flushed copy. kBusy when `kept` exists.
Status KeepAs(const std::string& existing, const std::string& kept);

// True when both paths name the same file (the same inode).
bool SameFile(const std::string& a, const std::string& b);

void RemoveFileQuietly(const std::string& native_path);

// True when the file's folder is on a network file system (NFS, SMB/CIFS ...), where SQLite's
// write-ahead log does not work.
bool IsOnNetworkFileSystem(const std::string& native_path);

std::string ErrnoText(int error_number);

}  // namespace platform
