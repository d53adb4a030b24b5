// The byte-moving core of the POSIX copy, apart from the file handling around it so that
// tests can drive it on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/content_hash.h"

namespace platform::internal {

// The ways of moving bytes, fastest first. Each falls through to the next when the file
// systems involved do not support it.
enum class CopyMechanism {
    kReflink,        // ioctl FICLONE: shares the source's blocks (XFS, btrfs)
    kCopyFileRange,  // copy_file_range: the kernel moves the bytes
    kReadWrite,      // read and write through a page-aligned buffer
};

// Copies every byte of `source_fd` from its current offset to `target_fd` at its current
// offset, trying `first` and then each later mechanism, up to the end of the source or
// `most_bytes` bytes, whichever comes first (a clone takes the whole source as it is at that
// instant, so the caller compares the length it got). Once `write_limit` bytes are written the next
// write fails with ENOSPC. A limit below UINT64_MAX (none) takes the read/write path, the only
// one that sees each chunk before writing it. `copied`, when given, hears of the bytes
// written so far every kCopyProgressBytes (file_system.h); a clone, done in one step, tells
// nothing. `hasher`, when given, takes every byte copied, which then go the read/write path.
// Returns 0, or the errno of the failure.
using CopiedBytes = std::function<void(std::uint64_t copied)>;
int CopyFileBytes(int source_fd, int target_fd, CopyMechanism first, std::uint64_t write_limit,
                  std::uint64_t most_bytes = UINT64_MAX, const CopiedBytes& copied = {},
                  ContentHasher* hasher = nullptr);

// Writes all of `data` to `fd`, going on after short writes and interruptions; 0 or an errno.
int WriteAll(int fd, const char* data, std::size_t size);

}  // namespace platform::internal
