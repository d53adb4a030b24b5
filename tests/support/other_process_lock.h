// The backup folder's operations lock held by another process, as another arcavex would hold
// it: a child takes it on "backups/.arcavex.lock" below the current folder and keeps it until
// Release (or the end of this object, or a safety limit of its own, so that a test that goes
// wrong cannot hang). The child makes only async-signal-safe calls, so forking a test process
// that runs threads is safe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class OtherProcessLock {
public:
    // How long the child holds the lock at most when nobody releases it.
    static constexpr int kMostHoldMs = 20'000;

    // Returns once the child holds the lock; held() is false when it could not take it.
    OtherProcessLock() {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0) return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(release[1]);
            HoldInChild(ready[1], release[0]);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char held = 0;
        held_ = child_ > 0 && read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~OtherProcessLock() { Release(); }
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;

    bool held() const { return held_; }

    // Lets the lock go and waits for the child to end.
    void Release() {
        if (release_ >= 0) close(release_);
        release_ = -1;
        if (child_ > 0) waitpid(child_, nullptr, 0);
        child_ = -1;
        held_ = false;
    }

private:
    [[noreturn]] static void HoldInChild(int ready, int release) {
        const int fd = open("backups/.arcavex.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        const char held = fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0 ? 1 : 0;
        if (write(ready, &held, 1) != 1) _exit(1);
        // The parent closing its end (or ending) is the release.
        pollfd released = {.fd = release, .events = POLLIN, .revents = 0};
        poll(&released, 1, kMostHoldMs);
        _exit(0);
    }

    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

}  // namespace testing_support
