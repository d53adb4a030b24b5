// The operation lock, the intent journal and the sweep of dead temporaries on Linux.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

#include "platform/native_file.h"
#include "platform/operation_lock.h"
#include "platform/path.h"

namespace platform {
namespace {

constexpr char kLockName[] = ".arcavex.lock";
constexpr char kJournalName[] = ".arcavex.journal";

std::string NativeFolder(std::string_view folder) {
    std::string resolved = PathResolver().Resolve(folder);
    while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
    return resolved;
}

std::string NativePathIn(std::string_view folder, const char* name) {
    return NativeFolder(folder) + "/" + name;
}

bool SyncFolderOf(const std::string& native_path) {
    const std::string folder(SplitNativePath(native_path).first);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot flush a folder (EINVAL); what they hold stands as it is.
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return synced;
}

// A lock over the whole file, owned by the open file description: it conflicts with every
// other description, in this process or another, and goes with the last descriptor of it.
int LockWholeFile(int fd, int command) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, command, &whole) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// A record is "<count>\n" and then each field as "<length>:<bytes>\n", so that any byte,
// a line end too, can stand in a field.
std::string Encoded(const IntentJournal::Record& record) {
    std::string bytes = std::to_string(record.size()) + "\n";
    for (const std::string& field : record) {
        bytes += std::to_string(field.size()) + ":" + field + "\n";
    }
    return bytes;
}

// Reads a number ended by `end` at `at`, moving past both; false when there is none.
bool ReadNumber(std::string_view bytes, std::size_t& at, char end, std::size_t& number) {
    const char* first = bytes.data() + at;
    const char* last = bytes.data() + bytes.size();
    const auto [stop, error] = std::from_chars(first, last, number);
    if (error != std::errc() || stop == first || stop == last || *stop != end) return false;
    at = static_cast<std::size_t>(stop - bytes.data()) + 1;
    return true;
}

bool ReadRecord(std::string_view bytes, std::size_t& at, IntentJournal::Record& record) {
    std::size_t count = 0;
    if (!ReadNumber(bytes, at, '\n', count)) return false;
    record.clear();
    for (std::size_t field = 0; field < count; ++field) {
        std::size_t length = 0;
        if (!ReadNumber(bytes, at, ':', length) || bytes.size() - at < length + 1 ||
            bytes[at + length] != '\n') {
            return false;
        }
        record.emplace_back(bytes.substr(at, length));
        at += length + 1;
    }
    return true;
}

}  // namespace

std::unique_ptr<OperationLock> OperationLock::Take(std::string_view folder,
                                                   const WaitNotice& waiting) {
    const std::string path = NativePathIn(folder, kLockName);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // No folder, or a file system nobody here can write: there is nothing to keep out.
        if (error == ENOENT || error == ENOTDIR || error == EROFS) {
            return std::unique_ptr<OperationLock>(new OperationLock(-1));
        }
        return std::unique_ptr<OperationLock>(new OperationLock(
            -1, Status::IoError("the lock of the backup folder, " + path +
                                    ", cannot be opened for writing (" + SystemErrorText(error) +
                                    "), so another arcavex operation could not be kept out: "
                                    "nothing was done",
                                path)));
    }
    // Tried again and again rather than waited for in the kernel, so that the caller hears
    // of the wait at every try and a window can repaint meanwhile.
    int error = LockWholeFile(fd, F_OFD_SETLK);
    while (error == EAGAIN || error == EACCES) {
        if (waiting) waiting();
        std::this_thread::sleep_for(kWaitPollInterval);
        error = LockWholeFile(fd, F_OFD_SETLK);
    }
    if (error != 0) {
        close(fd);
        return std::unique_ptr<OperationLock>(new OperationLock(-1));
    }
    return std::unique_ptr<OperationLock>(new OperationLock(fd));
}

OperationLock::~OperationLock() {
    if (fd_ >= 0) close(fd_);  // the lock goes with the description
}

IntentJournal::IntentJournal(std::string_view folder)
    : native_path_(NativePathIn(folder, kJournalName)) {}

IntentJournal::~IntentJournal() {
    if (fd_ >= 0) close(fd_);
}

std::vector<IntentJournal::Record> IntentJournal::LeftBehind() const {
    std::vector<Record> records;
    ReadRecords(&records);
    return records;
}

std::size_t IntentJournal::ReadRecords(std::vector<Record>* records) const {
    // A journal holds a record per version of a few operations: far below this.
    constexpr std::size_t kMostBytes = std::size_t{64} << 20;
    const Result<std::string> bytes = ReadFileStart(native_path_, kMostBytes);
    if (!bytes.ok()) return 0;
    std::size_t whole = 0;
    Record record;
    for (std::size_t at = 0; at < bytes->size() && ReadRecord(*bytes, at, record);) {
        whole = at;
        if (records != nullptr) records->push_back(record);
    }
    return whole;
}

Status IntentJournal::Append(const Record& record) {
    if (fd_ < 0) {
        // Records an earlier operation left and the next could not finish stay; a torn one
        // at their end goes, so that the records appended after it can be read.
        const std::size_t whole = ReadRecords(nullptr);
        fd_ = open(native_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) return Failed("cannot write");
        if (ftruncate(fd_, static_cast<off_t>(whole)) != 0) return Failed("cannot write");
        if (!SyncFolderOf(native_path_)) return Failed("cannot flush the folder of");
    }
    const std::string bytes = Encoded(record);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Failed("cannot write");
        done += static_cast<std::size_t>(written);
    }
    if (fdatasync(fd_) != 0) return Failed("cannot flush");
    return Status::Ok();
}

Status IntentJournal::Failed(const char* what) const {
    return Status::IoError(std::string(what) + " " + native_path_ + ": " + SystemErrorText(errno),
                           native_path_);
}

void IntentJournal::Remove() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    RemoveFileQuietly(native_path_);
}

void RemoveTemporaries(std::string_view folder, std::string_view prefix) {
    RemoveTemporariesInNativeFolder(NativeFolder(folder), prefix);
}

void RemoveTemporariesInNativeFolder(const std::string& native, std::string_view prefix) {
    // Whatever a journal says, nothing but a temporary of ours is ever swept.
    if (!prefix.starts_with(".arcavex-")) return;
    DIR* dir = opendir(native.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> left;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > prefix.size() && name.starts_with(prefix) && name.ends_with(".tmp")) {
            left.emplace_back(name);
        }
    }
    // Removed once the listing is read, so that no entry of it is skipped.
    for (const std::string& name : left) unlinkat(dirfd(dir), name.c_str(), 0);
    closedir(dir);
}

}  // namespace platform
