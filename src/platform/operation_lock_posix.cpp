// The lock file on Linux: an open-file-description lock (fcntl F_OFD_SETLK) over the whole
// file, which conflicts with every other description, in this process or another, and goes
// with the last descriptor of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/file_system_posix_internal.h"
#include "platform/lock_file.h"
#include "platform/native_file.h"

namespace platform::internal {

std::intptr_t OpenLockFile(const std::string& native_path, std::string& refusal) {
    // Never through a link, and non-blocking so that a pipe put at the name is refused at once.
    const int fd =
        open(native_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            refusal = "it is a symbolic link";
        } else if (error != ENOENT && error != ENOTDIR && error != EROFS) {
            refusal = SystemErrorText(error);
        }
        return kNoHandle;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        close(fd);
        refusal = "it is not a plain file of its own (another name leads to it)";
        return kNoHandle;
    }
    return fd;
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

void WriteLockText(std::intptr_t handle, std::string_view text) {
    const int fd = static_cast<int>(handle);
    // Only words for people: a failure leaves the waiting without a name, nothing worse.
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return;
    WriteAll(fd, text.data(), text.size());
}

std::string ReadLockText(std::intptr_t handle, std::size_t most) {
    std::string text(most, '\0');
    const ssize_t got = pread(static_cast<int>(handle), text.data(), most, 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

void CloseLockFile(std::intptr_t handle) { close(static_cast<int>(handle)); }

struct DelayedLockText::Wait {
    std::mutex mutex;
    std::condition_variable ended;
    bool ending = false;  // under mutex
    bool written = false;
    std::thread thread;
};

DelayedLockText::DelayedLockText(std::intptr_t handle, std::string text,
                                 std::chrono::milliseconds delay)
    : wait_(std::make_unique<Wait>()) {
    Wait& wait = *wait_;
    try {
        wait.thread = std::thread([&wait, handle, text = std::move(text), delay] {
            std::unique_lock<std::mutex> guard(wait.mutex);
            if (wait.ended.wait_for(guard, delay, [&wait] { return wait.ending; })) return;
            WriteLockText(handle, text);
            wait.written = true;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the holder goes unnamed, which only those who wait notice.
    }
}

DelayedLockText::~DelayedLockText() { End(); }

bool DelayedLockText::End() {
    if (wait_->thread.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(wait_->mutex);
            wait_->ending = true;
        }
        wait_->ended.notify_one();
        wait_->thread.join();
    }
    return wait_->written;
}

}  // namespace platform::internal
