// Whether the current folder's file system clones a copy at once (XFS, btrfs: ioctl FICLONE),
// so that a copy there has no bytes to tell as it goes.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support {

inline bool ClonesCopies() {
    const int source = open("clone-probe", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int target = open("clone-probe.copy", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool clones = source >= 0 && target >= 0 && write(source, "x", 1) == 1 &&
                        ioctl(target, FICLONE, source) == 0;
    if (source >= 0) close(source);
    if (target >= 0) close(target);
    unlink("clone-probe");
    unlink("clone-probe.copy");
    return clones;
}

}  // namespace testing_support
