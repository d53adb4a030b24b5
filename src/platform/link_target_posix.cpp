// Where a copy onto a path that is a symbolic link writes: the file the link points to.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/link_target.h"
#include "platform/path.h"

namespace platform::internal {
namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMostLinks = 40;

}  // namespace

std::string LinkTarget(const std::string& native_path) {
    std::string path = native_path;
    for (int followed = 0; followed < kMostLinks; ++followed) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        // Unreadable, or changed since the lstat: the path as it was given.
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return native_path;
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/') {
            const std::string folder(SplitNativePath(path).first);
            target.insert(0, folder == "/" ? "/" : folder + "/");
        }
        path = std::move(target);
    }
    return native_path;  // a loop: no file to write into
}

}  // namespace platform::internal
