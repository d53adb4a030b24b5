// The byte-moving core of the POSIX copy, apart from the file handling around it so that
// tests can drive each mechanism on its own.
#pragma once

#include <cstdint>

namespace platform::internal {

// The ways of moving bytes, fastest first. Each falls through to the next when the file
// systems involved do not support it.
enum class CopyMechanism {
    kReflink,        // ioctl FICLONE: shares the source's blocks (XFS, btrfs)
    kCopyFileRange,  // copy_file_range: the kernel moves the bytes
    kReadWrite,      // read and write through a page-aligned buffer
};

// Copies every byte of `source_fd` from its current offset to `target_fd` at its current
// offset, trying `first` and then each later mechanism. Once `write_limit` bytes are written
// the next write fails with ENOSPC; a limit below UINT64_MAX (none) takes the read/write path,
// the only one that sees each chunk before writing it. Returns 0, or the errno of the failure.
int CopyFileBytes(int source_fd, int target_fd, CopyMechanism first, std::uint64_t write_limit);

}  // namespace platform::internal
