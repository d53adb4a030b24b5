// A backup folder where no lock can be had. On a file system mounted read-only the operations
// go on without the lock, as nothing there can be written to tear, and are not refused. On one
// that keeps no locks they go on too, but leave alone every record the journal holds, as it
// may be a live operation's: no sweep, no finishing, no removal of what was found. No file
// system mountable here refuses fcntl locks, so this program's own fcntl (the executable's
// definition comes before the C library's) refuses them with ENOLCK, as NFS without a lock
// manager does. POSIX only: mounts and fcntl.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "platform/operation_lock.h"
#include "support/temp_working_folder.h"
#include "support/working_catalogue.h"

namespace {

std::atomic<bool> refuse_locks{false};

}  // namespace

extern "C" int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (refuse_locks && (command == F_OFD_SETLK || command == F_OFD_SETLKW)) {
        errno = ENOLCK;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fcntl, fd, command, argument));
}

namespace backup {
namespace {

namespace fs = std::filesystem;
using testing_support::Local;
using testing_support::TempWorkingFolder;
using testing_support::WorkingCatalogue;

// A tmpfs mounted at `path` for the object's length.
class MountedFolder {
public:
    explicit MountedFolder(const fs::path& path) : path_(path) {
        fs::create_directories(path);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~MountedFolder() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    bool MakeReadOnly() {
        return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    }

private:
    fs::path path_;
    bool mounted_ = false;
    std::string error_;
};

TEST(LocklessFolder, OnAReadOnlyFileSystemTheOperationGoesOnWithoutTheLock) {
    for (const bool lock_file_there : {false, true}) {
        SCOPED_TRACE(lock_file_there ? "its lock file made before" : "no lock file");
        TempWorkingFolder folder;
        MountedFolder backups(folder.path() / "backups");
        if (!backups.mounted()) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << backups.error()
                         << "): the test needs root and a system that lets it mount";
        }
        if (lock_file_there) folder.WriteFile("backups/.arcavex.lock", "");
        ASSERT_TRUE(backups.MakeReadOnly()) << std::strerror(errno);
        const auto lock = platform::OperationLock::Take(kBackupFolder, "backup pass", {});
        EXPECT_FALSE(lock->held());
        EXPECT_TRUE(lock->refusal().ok()) << lock->refusal().message();
    }
}

class LocksRefused {
public:
    LocksRefused() { refuse_locks = true; }
    ~LocksRefused() { refuse_locks = false; }
    LocksRefused(const LocksRefused&) = delete;
    LocksRefused& operator=(const LocksRefused&) = delete;
};

TEST(LocklessFolder, WithoutLocksAPassLeavesEveryRecordItFindsAlone) {
    WorkingCatalogue w;
    const std::string a = w.CataloguePath("proy/A.APP");
    const platform::LocalStamp at = Local(2014, 7, 5, 9, 30, 47);
    w.folder().WriteFile("proy/a.app", "first", at);
    w.Watch(a);
    w.OpenAsMainWindow(20);
    // What looks like a dead pass's: a temporary, and a version named without its row.
    const std::string prefix = ".arcavex-4242-copy0badf00d-";
    const std::string temporary = prefix + "0123456789abcdef.tmp";
    w.folder().WriteFile("backups/" + temporary, "torn");
    const platform::LocalStamp older = Local(2014, 7, 1, 8, 0, 0);
    const std::string version = BuildVersionName(kBackupFolder, a, older.date, older.time);
    w.folder().WriteFile("backups/" + version.substr(10), "older", older);
    const std::vector<platform::IntentJournal::Record> found{{"temporaries", prefix},
                                                             {"versions", version, a}};
    {
        platform::IntentJournal journal(kBackupFolder);
        for (const auto& record : found) ASSERT_TRUE(journal.Append(record).ok());
    }

    PassResult result;
    {
        const LocksRefused refused;
        ASSERT_FALSE(platform::OperationLock::Take(kBackupFolder, "backup pass", {})->held());
        result = RunBackupPass(w.catalogue(), w.files(), false);
    }

    EXPECT_TRUE(result.AllStored());
    EXPECT_TRUE(w.folder().Exists("backups/" + temporary));
    // The version it found named gets no row from it, and the records stay, with its own after.
    ASSERT_EQ(w.History().size(), 1u);
    EXPECT_NE(w.History()[0].destino, version);
    const std::vector<platform::IntentJournal::Record> left =
        platform::IntentJournal(kBackupFolder).LeftBehind();
    ASSERT_GE(left.size(), found.size());
    EXPECT_EQ(std::vector<platform::IntentJournal::Record>(left.begin(), left.begin() + 2), found);

    // With locks, the next pass finishes it all.
    EXPECT_TRUE(RunBackupPass(w.catalogue(), w.files(), false).AllStored());
    EXPECT_FALSE(w.folder().Exists("backups/" + temporary));
    EXPECT_EQ(w.History().size(), 2u);
    EXPECT_FALSE(w.folder().Exists("backups/.arcavex.journal"));
}

}  // namespace
}  // namespace backup
