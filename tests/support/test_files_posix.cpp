/*
 * Gives tests the POSIX side of folder, timestamp and file-system probes. Most functions stand
 * alone and report failure through an empty path or false, while RemoveFolderTree drops its
 * errors. ClonesCopies and WholeFileLockIsFree find their answer by trying the operation on real
 * files and closing what they opened, so the result holds for the file system at hand and for that
 * moment.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/native_file.h"
#include "support/clone_probe.h"
#include "support/test_files.h"

namespace testing_support {

std::filesystem::path MakeUniqueFolder(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable
    // buffer; the same buffer is then the result.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool MakeSystemFile(const std::filesystem::path& file) { return mkfifo(file.c_str(), 0644) == 0; }

bool IsSystemFile(const std::filesystem::path& file) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a FIFO does not count.
    return lstat(file.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

void RemoveFolderTree(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Folders a test made read-only must become writable again before they can be removed.
    for (auto it = fs::recursive_directory_iterator(folder, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // The permissions are added before the increment, which is the step that opens a folder to
        // go into it.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder, ignored);
}

bool SetModifiedSeconds(const std::filesystem::path& file, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

bool ModifiedSeconds(const std::filesystem::path& file, std::int64_t& seconds, long* nanoseconds) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return false;
    seconds = info.st_mtim.tv_sec;
    if (nanoseconds != nullptr) *nanoseconds = info.st_mtim.tv_nsec;
    return true;
}

bool ClonesCopies() {
    const int source = open("clone-probe", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int target = open("clone-probe.copy", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The byte gives the clone some content, and the chain stops at the first step that fails.
    const bool clones = source >= 0 && target >= 0 && write(source, "x", 1) == 1 &&
                        ioctl(target, FICLONE, source) == 0;
    if (source >= 0) close(source);
    if (target >= 0) close(target);
    unlink("clone-probe");
    unlink("clone-probe.copy");
    return clones;
}

bool WholeFileLockIsFree(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    // Zeroed start and length mean from the first byte to the end, however far the file grows. An
    // OFD lock also requires l_pid to be 0.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // Closing the only descriptor of the description lets go of a lock taken through it.
    const bool free = fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0;
    if (fd >= 0) close(fd);
    return free;
}

bool WritesReadOnlyFiles() { return geteuid() == 0; }

std::string FullDiskText() { return platform::SystemErrorText(ENOSPC); }

// Any program may open a file on POSIX, whatever another holds: there is nothing to hold, and
// nothing to let go of.
UnsharedOpen::UnsharedOpen(const std::filesystem::path& /*file*/) {}
UnsharedOpen::~UnsharedOpen() {}

}  // namespace testing_support
