// The lock file on Linux: an open-file-description lock (fcntl F_OFD_SETLK) over the whole
// file, which conflicts with every other description, in this process or another, and goes
// with the last descriptor of it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/lock_file.h"
#include "platform/native_file.h"

namespace platform::internal {

std::intptr_t OpenLockFile(const std::string& native_path, std::string& refusal) {
    const int fd = open(native_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR && error != EROFS) refusal = SystemErrorText(error);
    return kNoHandle;
}

LockTry TryLockWholeFile(std::intptr_t handle) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(static_cast<int>(handle), F_OFD_SETLK, &whole) == 0) return LockTry::kTaken;
        if (errno == EAGAIN || errno == EACCES) return LockTry::kHeldElsewhere;
        if (errno != EINTR) return LockTry::kUnavailable;
    }
}

void CloseLockFile(std::intptr_t handle) { close(static_cast<int>(handle)); }

}  // namespace platform::internal
