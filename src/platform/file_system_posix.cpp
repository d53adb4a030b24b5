// The file system on Linux: one stat per examined path, letter case resolved through cached
// folder listings, and a copy that writes a temporary beside the target, flushes it and
// renames it into place.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/file_system_posix_internal.h"
#include "platform/link_target.h"
#include "platform/native_file.h"
#include "platform/operation_lock.h"
#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace internal {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{256} * 1024;
constexpr std::size_t kRangeBytes = std::size_t{1} << 30;

// Errors that mean "this mechanism does not work here", not "the copy failed". ENOTTY is what
// an ioctl gives on a file system that does not know the request at all.
bool FallsThrough(int error) {
    return error == EXDEV || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS ||
           error == ENOTTY;
}

struct FreeDeleter {
    void operator()(char* memory) const { std::free(memory); }
};

// The bytes a copy has written, told to its hook each time another kCopyProgressBytes are.
class CopiedSoFar {
public:
    explicit CopiedSoFar(const CopiedBytes& hook) : hook_(hook) {}
    bool wanted() const { return static_cast<bool>(hook_); }
    void Add(std::uint64_t bytes) {
        done_ += bytes;
        if (hook_ && done_ >= next_) {
            hook_(done_);
            next_ = done_ + kCopyProgressBytes;
        }
    }

private:
    const CopiedBytes& hook_;
    std::uint64_t done_ = 0;
    std::uint64_t next_ = kCopyProgressBytes;
};

int ReadWriteLoop(int source_fd, int target_fd, std::uint64_t write_limit, std::uint64_t most_bytes,
                  CopiedSoFar& copied, ContentHasher* hasher) {
    // Page-aligned, because reads into a misaligned buffer are several times slower.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = (kBufferBytes + page - 1) / page * page;
    const std::unique_ptr<char, FreeDeleter> buffer(
        static_cast<char*>(std::aligned_alloc(page, size)));
    if (!buffer) return ENOMEM;
    std::uint64_t written = 0;
    for (std::uint64_t read_so_far = 0; read_so_far < most_bytes;) {
        const ssize_t got =
            read(source_fd, buffer.get(),
                 static_cast<std::size_t>(std::min<std::uint64_t>(size, most_bytes - read_so_far)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        const auto wanted = static_cast<std::uint64_t>(got);
        read_so_far += wanted;
        if (hasher != nullptr) hasher->Update(buffer.get(), static_cast<std::size_t>(got));
        const std::uint64_t allowed = std::min(wanted, write_limit - written);
        if (const int error = WriteAll(target_fd, buffer.get(), static_cast<std::size_t>(allowed));
            error != 0) {
            return error;
        }
        if (allowed < wanted) return ENOSPC;
        written += allowed;
        copied.Add(allowed);
    }
    return 0;
}

}  // namespace

int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;  // a write that makes no progress never will
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int CopyFileBytes(int source_fd, int target_fd, CopyMechanism first, std::uint64_t write_limit,
                  std::uint64_t most_bytes, const CopiedBytes& hook, ContentHasher* hasher) {
    CopiedSoFar copied(hook);
    if (write_limit != UINT64_MAX || hasher != nullptr) first = CopyMechanism::kReadWrite;
    // A clone takes the source as it is at one instant, whatever its length; the caller
    // compares what it got with what it wanted.
    if (first == CopyMechanism::kReflink) {
        if (ioctl(target_fd, FICLONE, source_fd) == 0) return 0;
        if (!FallsThrough(errno)) return errno;
        first = CopyMechanism::kCopyFileRange;
    }
    if (first == CopyMechanism::kCopyFileRange) {
        bool copied_any = false;
        // Ranges no longer than the hook's step when one listens, so that it hears in time.
        const std::uint64_t range = copied.wanted() ? kCopyProgressBytes : kRangeBytes;
        for (;;) {
            if (most_bytes == 0) return 0;
            const ssize_t moved = copy_file_range(
                source_fd, nullptr, target_fd, nullptr,
                static_cast<std::size_t>(std::min<std::uint64_t>(range, most_bytes)), 0);
            if (moved > 0) {
                copied_any = true;
                most_bytes -= static_cast<std::uint64_t>(moved);
                copied.Add(static_cast<std::uint64_t>(moved));
                continue;
            }
            if (moved == 0 && copied_any) return 0;
            // Nothing at all is an empty file, or one whose size the kernel does not know
            // (procfs): the read loop below, going on from the offsets reached, settles which.
            if (moved == 0) break;
            if (errno == EINTR) continue;
            if (FallsThrough(errno)) break;
            return errno;
        }
    }
    return ReadWriteLoop(source_fd, target_fd, write_limit, most_bytes, copied, hasher);
}

}  // namespace internal

namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now, so that a late write error (network file systems report them here) is seen.
    int Close() {
        const int result = close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// A file created under a fresh name in a folder, removed again when this goes away unless it
// was renamed to its real name first.
class TemporaryFile {
public:
    explicit TemporaryFile(int folder_fd) : folder_fd_(folder_fd) {}
    ~TemporaryFile() {
        if (!name_.empty()) unlinkat(folder_fd_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Returns 0 or an errno. The name is CopyTemporaryName()'s, so it never collides with a
    // version, a watched file or another copier's temporary.
    int Create() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = CopyTemporaryName();
            const int fd =
                openat(folder_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                name_ = std::move(name);
                file_ = UniqueFd(fd);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    UniqueFd& file() { return file_; }

    int RenameTo(const std::string& name) {
        if (renameat(folder_fd_, name_.c_str(), folder_fd_, name.c_str()) != 0) return errno;
        name_.clear();
        return 0;
    }

private:
    int folder_fd_;
    std::string name_;  // empty once renamed away (or never created)
    UniqueFd file_;
};

// A missing path, or one that cannot exist: the stat errors that mean nothing is there.
bool MeansAbsent(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

bool IsHidden(const std::string& native_path) {
    return SplitNativePath(native_path).second.starts_with('.');
}

// Why Delete leaves the path alone, or nullptr: only files go, and links themselves; a folder,
// a hidden file or a system file (a pipe, a socket, a device) never does, whatever a caller
// was told to delete. `info` is the path's own lstat.
const char* DeleteRefusal(const std::string& native_path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (IsHidden(native_path)) return "it is a hidden file";
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return "it is a system file";
    return nullptr;
}

// fsync, or the failure a copy's limits chose in its place; 0 or an errno.
int Flush(int fd, bool fail) {
    if (fail) return EIO;
    return fsync(fd) == 0 ? 0 : errno;
}

// What a listing shows of a plain file, its time in local time as `modified`.
DirectoryEntry EntryOf(const struct stat& info, LocalStamp modified) {
    return {static_cast<std::uint32_t>(info.st_size), modified.date, modified.time};
}

// The same size and modification time to the nanosecond: nothing was written in between.
bool SameState(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

Status Failure(int error, const std::string& what, std::string_view at_fault) {
    std::string message = what + ": " + std::generic_category().message(error);
    std::string path(at_fault);
    switch (error) {
        case ENOENT:
        case ENOTDIR: return Status::NotFound(std::move(message), std::move(path));
        case ENAMETOOLONG: return Status::InvalidArgument(std::move(message), std::move(path));
        default: return Status::IoError(std::move(message), std::move(path));
    }
}

// The file a copy onto the catalogue path `to` replaces.
std::string NativeTarget(PathResolver& resolver, std::string_view to, LinkAtTarget links) {
    std::string native = resolver.Resolve(to);
    return links == LinkAtTarget::kFollow ? internal::LinkTarget(native) : native;
}

class RealFileSystem final : public FileSystem {
public:
    explicit RealFileSystem(FileSystemOptions options) : options_(std::move(options)) {}
    ~RealFileSystem() override { CloseFolders(); }
    void BeginOperation() override {
        resolver_.ForgetListings();
        CloseFolders();
        stamps_.Forget();
    }
    void ProbeNamesIn(std::string_view catalogue_folder) override {
        resolver_.ProbeNamesIn(catalogue_folder);
    }
    PathInfo Examine(std::string_view path) override;
    std::vector<PathInfo> ExamineEach(const std::vector<std::string_view>& paths) override;
    bool Exists(std::string_view path) override { return Examine(path).exists; }
    std::unique_ptr<CopyBatch> NewCopyBatch() override;
    Status Delete(std::string_view path) override;
    void SetTemporaryNotice(TemporaryNotice notice) override {
        temporary_notice_ = std::move(notice);
    }
    std::string TemporaryFolderOf(std::string_view to, LinkAtTarget links) override {
        return std::string(SplitNativePath(NativeTarget(resolver_, to, links)).first);
    }

private:
    // Stats a native path relative to an open descriptor of its folder, as `find` does, so
    // that the kernel does not walk the whole path again for every file of a folder.
    int StatInFolder(const std::string& native, struct stat* info);
    PathInfo ExamineNative(const std::string& native);
    void CloseFolders();

    FileSystemOptions options_;
    PathResolver resolver_;
    LocalStamps stamps_;  // of the files examined in this operation
    TemporaryNotice temporary_notice_;
    // Folders of this operation's examined files; a few, so that descriptors never run out.
    TextMap<int> folders_;
    // The one of them asked last: the files of a folder come one after the other.
    const std::pair<const std::string, int>* last_folder_ = nullptr;
    static constexpr std::size_t kMostOpenFolders = 32;
};

void RealFileSystem::CloseFolders() {
    for (const auto& [folder, fd] : folders_) {
        if (fd >= 0) close(fd);
    }
    folders_.clear();
    last_folder_ = nullptr;
}

int RealFileSystem::StatInFolder(const std::string& native, struct stat* info) {
    const auto [folder, name] = SplitNativePath(native);
    if (last_folder_ == nullptr || last_folder_->first != folder) {
        auto found = folders_.find(folder);
        // A pass walks the watched files folder after folder, so when the descriptors kept
        // reach their limit, those of the folders walked before make room.
        if (found == folders_.end() && folders_.size() >= kMostOpenFolders) CloseFolders();
        if (found == folders_.end()) {
            const std::string folder_path(folder);
            const int fd = open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            found = folders_.emplace(folder_path, fd).first;
        }
        last_folder_ = &*found;
    }
    if (last_folder_->second < 0 || name.empty()) {
        return stat(native.c_str(), info);
    }
    return fstatat(last_folder_->second, name.data(), info, 0);
}

PathInfo RealFileSystem::Examine(std::string_view path) {
    return ExamineNative(resolver_.Resolve(path));
}

std::vector<PathInfo> RealFileSystem::ExamineEach(const std::vector<std::string_view>& paths) {
    // Each stat's work in the kernel pushes the folders' cached names out of the processor's
    // caches: the names of all are fetched again together first.
    resolver_.Prefetch(paths);
    return FileSystem::ExamineEach(paths);
}

PathInfo RealFileSystem::ExamineNative(const std::string& native) {
    struct stat info {};
    PathInfo result;
    if (StatInFolder(native, &info) != 0) {
        result.exists = !MeansAbsent(errno);
        return result;
    }
    result.exists = true;
    if (S_ISREG(info.st_mode) && !IsHidden(native)) {
        result.entry = EntryOf(info, stamps_.Of(info.st_mtim.tv_sec));
    }
    return result;
}

// One staged copy: its temporary, already holding the bytes, and where it goes.
struct StagedCopy {
    std::string what;       // "cannot copy A to B", the start of any failure's message
    std::string to;         // the target's catalogue path
    std::string native_to;  // the target, resolved
    std::string folder;     // the target's folder, resolved
    std::string name;       // the target's name in that folder
    UniqueFd folder_fd;
    std::unique_ptr<TemporaryFile> temporary;  // none once the copy failed
    Status outcome = Status::Ok();
    CopyLimits limits;
    LinkAtTarget links = LinkAtTarget::kFollow;
    std::optional<FileContent> content;  // of the bytes written, when hashed
};

class RealCopyBatch final : public CopyBatch {
public:
    RealCopyBatch(PathResolver& resolver, const FileSystem::TemporaryNotice& temporary_notice,
                  const FileSystemOptions& options)
        : resolver_(resolver), temporary_notice_(temporary_notice), options_(options) {}
    void SetProgress(CopyProgress progress) override { progress_ = std::move(progress); }
    void HashCopies() override { hashing_ = true; }
    std::optional<FileContent> ContentOf(std::size_t added) const override {
        return added < contents_.size() ? contents_[added] : std::nullopt;
    }
    std::vector<Status> Publish() override;

private:
    Status AddCopy(std::string_view from, std::string_view to, const DirectoryEntry* listed,
                   LinkAtTarget links) override;
    Status Stage(std::string_view from, StagedCopy& copy, const DirectoryEntry* listed);
    // Flushes each folder a rename went to once; a folder that cannot be flushed fails the
    // copies renamed into it.
    void FlushFolders();

    PathResolver& resolver_;
    const FileSystem::TemporaryNotice& temporary_notice_;
    const FileSystemOptions& options_;
    std::vector<StagedCopy> copies_;
    CopyProgress progress_;
    bool hashing_ = false;
    std::vector<std::optional<FileContent>> contents_;  // of every copy added, in that order
};

Status RealCopyBatch::AddCopy(std::string_view from, std::string_view to,
                              const DirectoryEntry* listed, LinkAtTarget links) {
    StagedCopy& copy = copies_.emplace_back();
    copy.what = "cannot copy " + std::string(from) + " to " + std::string(to);
    copy.to = std::string(to);
    if (options_.limits_of_next_copy) copy.limits = options_.limits_of_next_copy();
    copy.links = links;
    copy.outcome = Stage(from, copy, listed);
    if (!copy.outcome.ok()) copy.temporary.reset();
    contents_.push_back(copy.outcome.ok() ? copy.content : std::nullopt);
    return copy.outcome;
}

Status RealCopyBatch::Stage(std::string_view from, StagedCopy& copy, const DirectoryEntry* listed) {
    const std::string& what = copy.what;
    const std::string native_from = resolver_.Resolve(from);
    copy.native_to = NativeTarget(resolver_, copy.to, copy.links);

    // Non-blocking, so that opening a pipe by mistake returns at once and is refused below; it
    // changes nothing for a regular file.
    const UniqueFd source(open(native_from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!source) return Failure(errno, what, from);
    struct stat info {};
    if (fstat(source.get(), &info) != 0) return Failure(errno, what, from);
    if (!S_ISREG(info.st_mode) || IsHidden(native_from)) {
        return Status::InvalidArgument(what + ": not a plain visible file", std::string(from));
    }
    if (listed != nullptr &&
        EntryOf(info, LocalStampFromUnixSeconds(info.st_mtim.tv_sec)) != *listed) {
        return Status::Changed(what + ": the file changed since it was listed", std::string(from));
    }

    const auto [folder, name] = SplitNativePath(copy.native_to);
    copy.folder = folder;
    copy.name = name;
    copy.folder_fd = UniqueFd(open(copy.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copy.folder_fd) return Failure(errno, what, copy.to);

    // A file its owner made read-only is not replaced, as Windows' copy refuses it: a restore
    // must not overwrite a working file the user protected. A link left at the name (a loop, or
    // one a copy replaces) is no such file.
    struct stat existing {};
    if (fstatat(copy.folder_fd.get(), copy.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode) && (existing.st_mode & S_IWUSR) == 0) {
        return Status::InvalidArgument(what + ": the target is read-only", copy.to);
    }

    if (temporary_notice_) {
        if (const Status noted = temporary_notice_(copy.folder); !noted.ok()) {
            return Status::IoError(what + ": " + noted.message(), copy.to);
        }
    }
    copy.temporary = std::make_unique<TemporaryFile>(copy.folder_fd.get());
    if (const int error = copy.temporary->Create(); error != 0)
        return Failure(error, what, copy.to);
    const int target = copy.temporary->file().get();
    // A copy of a listed state reads no further than the bytes that state held.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t most_bytes = listed != nullptr ? size : UINT64_MAX;
    internal::CopiedBytes copied;
    if (progress_) copied = [this, size](std::uint64_t bytes) { progress_(bytes, size); };
    std::optional<ContentHasher> hasher;
    if (hashing_) hasher.emplace();
    if (const int error = internal::CopyFileBytes(
            source.get(), target, internal::CopyMechanism::kReflink, copy.limits.write_limit,
            most_bytes, copied, hasher ? &*hasher : nullptr);
        error != 0) {
        return Failure(error, what, copy.to);
    }
    if (listed != nullptr) {
        struct stat after {};
        struct stat written {};
        if (fstat(source.get(), &after) != 0) return Failure(errno, what, from);
        if (fstat(target, &written) != 0) return Failure(errno, what, copy.to);
        if (!SameState(info, after) || written.st_size != info.st_size) {
            return Status::Changed(what + ": the file changed while it was copied",
                                   std::string(from));
        }
    }
    // The copy stays writable for its owner, so that a later copy under the same name (the
    // same minute, "Copia TODO") can replace it. File systems without POSIX modes (FAT, some
    // network shares) refuse this; the copy is still good, so that is not a failure.
    fchmod(target, (info.st_mode & 0777) | S_IWUSR);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (futimens(target, times) != 0) return Failure(errno, what, copy.to);
    if (hasher) copy.content = hasher->Content();
    return Status::Ok();
}

std::vector<Status> RealCopyBatch::Publish() {
    // Every temporary is flushed before any is named: the flushes of a batch come after all
    // its bytes are written, so the file system commits them together.
    for (StagedCopy& copy : copies_) {
        if (!copy.outcome.ok()) continue;
        UniqueFd& file = copy.temporary->file();
        int error = Flush(file.get(), copy.limits.flush_fails);
        if (const int closed = file.Close(); error == 0) error = closed;
        if (error != 0) {
            copy.outcome = Failure(error, copy.what, copy.to);
            copy.temporary.reset();
        }
    }
    for (StagedCopy& copy : copies_) {
        if (!copy.outcome.ok()) continue;
        if (const int error = copy.temporary->RenameTo(copy.name); error != 0) {
            copy.outcome = Failure(error, copy.what, copy.to);
            copy.temporary.reset();
            continue;
        }
        resolver_.NoteCreated(copy.native_to);
    }
    FlushFolders();
    std::vector<Status> outcomes;
    outcomes.reserve(copies_.size());
    for (StagedCopy& copy : copies_) outcomes.push_back(std::move(copy.outcome));
    copies_.clear();
    return outcomes;
}

void RealCopyBatch::FlushFolders() {
    std::unordered_map<std::string, int> flushed;  // folder → 0 or the errno of its flush
    for (StagedCopy& copy : copies_) {
        if (!copy.outcome.ok()) continue;
        auto [flush, first] = flushed.try_emplace(copy.folder, 0);
        if (first) {
            const bool fail = std::any_of(copies_.begin(), copies_.end(), [&](const StagedCopy& c) {
                return c.folder == copy.folder && c.limits.folder_flush_fails;
            });
            flush->second = Flush(copy.folder_fd.get(), fail);
            // Some file systems cannot flush a folder; the renames stand there as they are.
            if (flush->second == EINVAL) flush->second = 0;
        }
        const int error = flush->second;
        if (error != 0) {
            copy.outcome = Status::NotDurable(
                copy.what + ": in place, durability unknown (the folder could not be flushed: " +
                    std::generic_category().message(error) + ")",
                copy.to);
        }
    }
}

std::unique_ptr<CopyBatch> RealFileSystem::NewCopyBatch() {
    return std::make_unique<RealCopyBatch>(resolver_, temporary_notice_, options_);
}

Status RealFileSystem::Delete(std::string_view path) {
    const std::string native = resolver_.Resolve(path);
    const std::string what = "cannot delete " + std::string(path);
    struct stat info {};
    if (lstat(native.c_str(), &info) == 0) {
        if (const char* refusal = DeleteRefusal(native, info); refusal != nullptr) {
            return Status::InvalidArgument(what + ": " + refusal, std::string(path));
        }
    }
    if (unlink(native.c_str()) == 0) {
        resolver_.NoteRemoved(native);
        return Status::Ok();
    }
    return Failure(errno, what, path);
}

}  // namespace

std::unique_ptr<FileSystem> NewRealFileSystem(FileSystemOptions options) {
    return std::make_unique<RealFileSystem>(std::move(options));
}

}  // namespace platform
