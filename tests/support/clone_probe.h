// Whether the current folder's file system clones a copy at once (XFS, btrfs: ioctl FICLONE),
// so that a copy there has no bytes to tell as it goes. Never on Windows, whose copies always
// move their bytes. One file per system: test_files_posix.cpp, test_files_win.cpp.
#pragma once

namespace testing_support {

bool ClonesCopies();

}  // namespace testing_support
