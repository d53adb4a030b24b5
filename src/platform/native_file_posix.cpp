/*
 * Reads, replaces, publishes, appends to and lists files by native path through Linux system
 * calls. New contents go to a temporary beside the target, flushed and closed before it takes the
 * target's name by rename or hard link; the folder is flushed after that, so that the name lasts
 * too. Reads share one opening step, whose flags decide whether a link at the name is followed. An
 * appending file owns its descriptor from opening to destruction and flushes at each append.
 * Failures come back as a status with the system's error text, or as a plain false or empty
 * answer.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/file_system_posix_internal.h"
#include "platform/native_file.h"
#include "platform/native_file_internal.h"
#include "platform/path.h"

namespace platform {
namespace {

std::string FolderOf(const std::string& native_path) {
    return std::string(SplitNativePath(native_path).first);
}

// False when the folder cannot be flushed; some file systems cannot flush a folder at all
// (EINVAL), and what they hold stands as it is.
bool SyncFolder(const std::string& native_path) {
    // A file's name is kept in its folder, so flushing the file alone could still lose a new name
    // in a crash. The folder is opened read-only just to be flushed.
    const int folder = open(FolderOf(native_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool synced = fsync(folder) == 0 || errno == EINVAL;
    close(folder);
    return synced;
}

// A new temporary beside `target`, filled by `fill` (0 or the system's error number), flushed
// and closed; one that could not be made whole is removed, its failure told against `target`.
Result<std::string> FilledTemporaryBeside(const std::string& target,
                                          const std::function<int(int fd)>& fill) {
    const std::string temporary = TemporaryNameBeside(target);
    // O_EXCL fails the open when the name is taken, so another writer's temporary is not
    // overwritten. The temporary stands in the target's own folder because neither rename nor link
    // can cross file systems.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Status::IoError(SystemErrorText(errno), target);
    // The flush must come before the caller's rename or link: otherwise a crash could leave the
    // target's name on bytes that had not reached the disk. The first error is the one kept, so a
    // full disk met by `fill` is not masked by a later failure to close.
    int error = fill(fd);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return Status::IoError(SystemErrorText(error), target);
    }
    return temporary;
}

}  // namespace

std::string SystemErrorText(int code) { return std::strerror(code); }

namespace {

// A plain file with no other name: nothing reached through it lies outside its folder.
bool IsOwnFile(int fd) {
    // Asks about the open descriptor, not the path, so that the answer holds for the very file
    // that is then read or written, even if the name changes meanwhile. A second hard link makes
    // st_nlink 2.
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// Takes over `fd` and closes it whatever the read brought. A read interrupted by a signal (EINTR)
// is tried again; other failures are told against the path.
Result<std::string> ReadOpened(int fd, const std::string& native_path, std::size_t count) {
    Result<std::string> bytes =
        internal::ReadUpTo(count, [&](char* into, std::size_t wanted) -> Result<std::size_t> {
            for (;;) {
                const ssize_t got = read(fd, into, wanted);
                if (got >= 0) return static_cast<std::size_t>(got);
                if (errno != EINTR) return Status::IoError(SystemErrorText(errno), native_path);
            }
        });
    close(fd);
    return bytes;
}

Result<std::string> ReadWith(const std::string& native_path, std::size_t count, int flags) {
    const int fd = open(native_path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        const int error = errno;
        // ELOOP counts as absence only under O_NOFOLLOW, where it tells of a link at the name;
        // without the flag it means too many links on the way, a real error. ENOTDIR means
        // something before the name is not a folder, so no such file can exist.
        if (error == ENOENT || error == ENOTDIR || (error == ELOOP && (flags & O_NOFOLLOW) != 0)) {
            return Status::NotFound("no such file", native_path);
        }
        return Status::IoError(SystemErrorText(error), native_path);
    }
    // O_NOFOLLOW stops links alone; a pipe, a folder or a file with a second name still opens, and
    // is turned away here.
    if ((flags & O_NOFOLLOW) != 0 && !IsOwnFile(fd)) {
        close(fd);
        return Status::NotFound("not a plain file of its own", native_path);
    }
    return ReadOpened(fd, native_path, count);
}

}  // namespace

Result<std::string> ReadFileStart(const std::string& native_path, std::size_t count) {
    return ReadWith(native_path, count, 0);
}

Result<std::string> ReadOwnFileStart(const std::string& native_path, std::size_t count) {
    // Non-blocking, so that a pipe put at the name never stalls the open.
    return ReadWith(native_path, count, O_NOFOLLOW | O_NONBLOCK);
}

// The target is touched only by the closing rename, so a failure while writing leaves the old
// contents whole.
Status WriteFileReplacing(const std::string& native_path, std::string_view bytes) {
    const Result<std::string> temporary = FilledTemporaryBeside(
        native_path, [&](int fd) { return internal::WriteAll(fd, bytes.data(), bytes.size()); });
    if (!temporary.ok()) return temporary.status();
    return MoveReplacing(temporary.value(), native_path);
}

Status AppendToFile(const std::string& native_path, std::string_view text) {
    // O_APPEND puts each write at the current end of the file. Nothing is flushed here: Ok means
    // the system took the text, not that it is on disk.
    const int fd = open(native_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return Status::IoError(SystemErrorText(errno), native_path);
    int error = internal::WriteAll(fd, text.data(), text.size());
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return Status::IoError(SystemErrorText(error), native_path);
    return Status::Ok();
}

// Uses up `temporary` whatever the outcome. A link is tried first because it fails with EEXIST in
// one step when the target exists, where a rename would replace it.
Status PublishWithoutReplacing(const std::string& temporary, const std::string& target) {
    Status status;
    if (link(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error == EEXIST) {
            status = Status::Busy("another program created the file first", target);
        } else if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
            // File systems without hard links: rename, which can only race with another
            // program creating the same catalogue in the same instant.
            if (access(target.c_str(), F_OK) == 0) {
                status = Status::Busy("another program created the file first", target);
            } else if (rename(temporary.c_str(), target.c_str()) != 0) {
                status = Status::IoError(SystemErrorText(errno), target);
            }
        } else {
            status = Status::IoError(SystemErrorText(error), target);
        }
    }
    // After a link the file has two names, and dropping this one brings the target's link count
    // back to 1, as IsOwnFile requires. After a rename there is nothing left to remove; after a
    // failure this clears up.
    unlink(temporary.c_str());
    if (status.ok()) SyncFolder(target);
    return status;
}

Status MoveReplacing(const std::string& temporary, const std::string& target) {
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        // Saved first, as the unlink may overwrite errno.
        const int error = errno;
        unlink(temporary.c_str());
        return Status::IoError(SystemErrorText(error), target);
    }
    SyncFolder(target);
    return Status::Ok();
}

// A hard link copies nothing: both names share the same bytes. A later MoveReplacing onto
// `existing` leaves `kept` with the old contents, whereas a write in place would show through
// both.
Status KeepAs(const std::string& existing, const std::string& kept) {
    if (link(existing.c_str(), kept.c_str()) == 0) {
        SyncFolder(kept);
        return Status::Ok();
    }
    const int error = errno;
    if (error == EEXIST) return Status::Busy("the file already exists", kept);
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) {
        return Status::IoError(SystemErrorText(error), kept);
    }
    // No hard links here: a copy, written in full and flushed before it takes the name.
    const int from = open(existing.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return Status::IoError(SystemErrorText(errno), existing);
    const Result<std::string> temporary = FilledTemporaryBeside(kept, [from](int to) {
        return internal::CopyFileBytes(from, to, internal::CopyMechanism::kReflink, UINT64_MAX);
    });
    close(from);
    if (!temporary.ok()) return temporary.status();
    // `kept` may have appeared during the copy; publishing checks again and then answers Busy.
    return PublishWithoutReplacing(temporary.value(), kept);
}

// Compares device and inode, so paths that meet through symbolic or hard links match. When either
// cannot be looked up, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void RemoveFileQuietly(const std::string& native_path) { unlink(native_path.c_str()); }

// A folder that cannot be opened gives an empty list, just as an empty one does. Names come
// unsorted, subfolders among them, and are copied because readdir may reuse its entry.
std::vector<std::string> FolderEntries(const std::string& native_folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(native_folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

Result<std::unique_ptr<AppendingFile>> AppendingFile::Open(const std::string& native_path,
                                                           std::uint64_t keep) {
    const auto failed = [&](const char* what) {
        return Status::IoError(
            std::string(what) + " " + native_path + ": " + SystemErrorText(errno), native_path);
    };
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(native_path.c_str(), kFlags, 0644);
    const bool own = fd >= 0 && IsOwnFile(fd);
    if (!own && (fd >= 0 || errno == ELOOP)) {
        // A link (or a pipe, or a file with other names) put at the name: the name goes, and a
        // file of this program's own takes it.
        if (fd >= 0) close(fd);
        // Only the name goes: the file a link points to, or one that has other names, keeps its
        // bytes. O_EXCL then refuses a name taken again in between.
        if (unlink(native_path.c_str()) != 0) return failed("cannot replace");
        fd = open(native_path.c_str(), kFlags | O_EXCL, 0644);
        // The new file holds none of the old bytes; with a `keep` of 90, ftruncate would stretch
        // it to 90 zero bytes.
        keep = 0;
    }
    if (fd < 0) return failed("cannot write");
    // From here `file` owns the descriptor, so the early returns below close it.
    std::unique_ptr<AppendingFile> file(new AppendingFile(fd, native_path));
    if (ftruncate(fd, static_cast<off_t>(keep)) != 0) return failed("cannot write");
    // Unlike the moves above, a folder that cannot be flushed is a failure here: records flushed
    // later would be lost with the file's name.
    if (!SyncFolder(native_path)) return failed("cannot flush the folder of");
    return file;
}

AppendingFile::~AppendingFile() { close(static_cast<int>(handle_)); }

Status AppendingFile::Append(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    int error = internal::WriteAll(fd, bytes.data(), bytes.size());
    const char* what = "cannot write";
    // fdatasync writes the bytes and the file size needed to read them back, leaving out
    // timestamps.
    if (error == 0 && fdatasync(fd) != 0) {
        error = errno;
        what = "cannot flush";
    }
    if (error == 0) return Status::Ok();
    return Status::IoError(std::string(what) + " " + native_path_ + ": " + SystemErrorText(error),
                           native_path_);
}

SqliteFileName SqliteFileNameOf(const std::string& native_path) { return {native_path, nullptr}; }

// Asks about the folder, as the file itself may not exist yet. A folder that cannot be queried
// counts as local, and a FUSE mount counts as network even when its data is on this machine.
bool IsOnNetworkFileSystem(const std::string& native_path) {
    struct statfs info {};
    if (statfs(FolderOf(native_path).c_str(), &info) != 0) return false;
    constexpr long kCifsMagic = 0xFF534D42;
    constexpr long kSmb2Magic = 0xFE534D42;
    constexpr long kFuseMagic = 0x65735546;  // sshfs and other user-space mounts
    switch (static_cast<long>(info.f_type)) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case kCifsMagic:
        case kSmb2Magic:
        case kFuseMagic:
        case CODA_SUPER_MAGIC:
        case AFS_SUPER_MAGIC: return true;
        default: return false;
    }
}

bool IsOnReadOnlyFileSystem(const std::string& native_path) {
    struct statfs info {};
    return statfs(FolderOf(native_path).c_str(), &info) == 0 && (info.f_flags & ST_RDONLY) != 0;
}

}  // namespace platform
