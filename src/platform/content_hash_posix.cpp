/*
 * Hashes a regular file through one descriptor, in reads of up to 1 MiB that go straight to a
 * ContentHasher. A failure after the open is kept as an error number until the descriptor is
 * closed, then turned into a Status by ReadFailure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/content_hash.h"
#include "platform/file_system.h"
#include "platform/native_file.h"

namespace platform {
namespace {

constexpr std::size_t kReadBytes = std::size_t{1} << 20;

// Memory from aligned_alloc must go back through free, not delete.
struct FreeDeleter {
    void operator()(char* memory) const { std::free(memory); }
};

Status ReadFailure(int error, const std::string& native_path) {
    // ENOTDIR means that a parent in the path is no folder, so nothing can be there either.
    if (error == ENOENT || error == ENOTDIR) return Status::NotFound("no such file", native_path);
    return Status::IoError("cannot read " + native_path + ": " + SystemErrorText(error),
                           native_path);
}

}  // namespace

Result<FileContent> HashFileContent(
    const std::string& native_path,
    const std::function<void(std::uint64_t read, std::uint64_t total)>& progress) {
    // Non-blocking, so that a pipe put at the name never stalls the open.
    const int fd = open(native_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ReadFailure(errno, native_path);
    struct stat info {};
    // A folder or a pipe can be opened for reading, but is refused here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        close(fd);
        return ReadFailure(error, native_path);
    }
    // The kernel reads further ahead for a file read from its start to its end.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Page-aligned, because reads into a misaligned buffer are several times slower.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::unique_ptr<char, FreeDeleter> buffer(
        static_cast<char*>(std::aligned_alloc(page, kReadBytes)));
    ContentHasher hasher;
    std::uint64_t done = 0;
    std::uint64_t next_told = kCopyProgressBytes;
    // A failed allocation skips the loop and still reaches the close below.
    int error = buffer ? 0 : ENOMEM;
    while (error == 0) {
        const ssize_t got = read(fd, buffer.get(), kReadBytes);
        if (got < 0) {
            // A read cut off by a signal leaves `error` at 0, so the loop reads again.
            if (errno != EINTR) error = errno;
            continue;
        }
        if (got == 0) break;
        hasher.Update(buffer.get(), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
        if (progress && done >= next_told) {
            progress(done, static_cast<std::uint64_t>(info.st_size));
            // Counted from the bytes now done, so a short read only delays the next call.
            next_told = done + kCopyProgressBytes;
        }
    }
    close(fd);
    // The kept number is used because close may change errno.
    if (error != 0) return ReadFailure(error, native_path);
    return hasher.Content();
}

}  // namespace platform
