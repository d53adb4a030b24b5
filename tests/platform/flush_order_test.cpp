// The order in which a copy and a whole-file write reach the disk, as the system calls them:
// this program's own fsync, fdatasync, rename and renameat stand in for the C library's (the
// executable's definitions come first) and note each call before making it, so that a flush
// left out before a rename, or after it on the folder, fails these tests. POSIX only: Windows
// flushes through its own calls (FlushFileBuffers, a write-through move).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/native_file.h"
#include "support/temp_working_folder.h"

namespace {

// What was flushed or renamed, in order: "flush NAME" (the last component of the flushed
// file's or folder's path), "rename OLD NEW" (last components).
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

std::string LastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string PathOf(int fd) {
    char path[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

void NoteFlush(int fd) { Calls().push_back("flush " + LastComponent(PathOf(fd))); }

void NoteRename(const char* from, const char* to) {
    Calls().push_back("rename " + LastComponent(from) + " " + LastComponent(to));
}

}  // namespace

extern "C" {
int fsync(int fd) {
    NoteFlush(fd);
    return static_cast<int>(syscall(SYS_fsync, fd));
}
int fdatasync(int fd) {
    NoteFlush(fd);
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}
int rename(const char* from, const char* to) noexcept {
    NoteRename(from, to);
    return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}
int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
    NoteRename(from, to);
    return static_cast<int>(syscall(SYS_renameat, from_folder, from, to_folder, to));
}
}

namespace platform {
namespace {

using testing_support::TempWorkingFolder;

// The index of the first call equal to `call` at or after `from`; the calls' size when none.
std::size_t Find(const std::string& call, std::size_t from = 0) {
    const std::vector<std::string>& calls = Calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i] == call) return i;
    }
    return calls.size();
}

// The one rename into `target`: its temporary's name, and where it stands among the calls.
struct RenameInto {
    std::string temporary;
    std::size_t at;
};
RenameInto RenameOf(const std::string& target) {
    const std::vector<std::string>& calls = Calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string suffix = " " + target;
        if (calls[i].starts_with("rename ") && calls[i].ends_with(suffix)) {
            return {calls[i].substr(7, calls[i].size() - 7 - suffix.size()), i};
        }
    }
    ADD_FAILURE() << "no rename into " << target;
    return {"", calls.size()};
}

// What a rename over a name promises: the temporary's bytes flushed before it, the folder
// flushed after it.
void ExpectFlushedAroundRename(const std::string& target, const std::string& folder) {
    SCOPED_TRACE(target);
    const RenameInto rename = RenameOf(target);
    EXPECT_LT(Find("flush " + rename.temporary), rename.at) << "the bytes were not flushed first";
    EXPECT_LT(Find("flush " + folder, rename.at), Calls().size())
        << "the folder was not flushed after the rename";
}

TEST(FlushOrder, ACopyIsFlushedBeforeItIsNamedAndItsFolderAfter) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/a.app", "first");
    folder.MakeFolder("backups");
    const auto files = NewRealFileSystem();
    Calls().clear();
    ASSERT_TRUE(files->Copy(".\\PROY\\A.APP", ".\\BACKUPS\\V.APP").ok());
    ExpectFlushedAroundRename("V.APP", "backups");
}

TEST(FlushOrder, EveryCopyOfABatchIsFlushedBeforeTheFirstIsNamed) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/a.app", "first");
    folder.WriteFile("proy/b.app", "second");
    folder.MakeFolder("backups");
    const auto files = NewRealFileSystem();
    Calls().clear();
    const auto batch = files->NewCopyBatch();
    ASSERT_TRUE(batch->Add(".\\PROY\\A.APP", ".\\BACKUPS\\A1.APP").ok());
    ASSERT_TRUE(batch->Add(".\\PROY\\B.APP", ".\\BACKUPS\\B1.APP").ok());
    for (const Status& published : batch->Publish()) EXPECT_TRUE(published.ok());
    const RenameInto first = RenameOf("A1.APP");
    const RenameInto second = RenameOf("B1.APP");
    EXPECT_LT(Find("flush " + second.temporary), first.at);
    ExpectFlushedAroundRename("A1.APP", "backups");
    ExpectFlushedAroundRename("B1.APP", "backups");
}

TEST(FlushOrder, AWholeFileWriteIsFlushedBeforeItReplacesTheFileAndItsFolderAfter) {
    TempWorkingFolder folder;
    folder.MakeFolder("conf");
    Calls().clear();
    ASSERT_TRUE(
        WriteFileReplacing((folder.path() / "conf/ARCAVEX.INI").string(), "[Main]\r\n").ok());
    ExpectFlushedAroundRename("ARCAVEX.INI", "conf");
}

TEST(FlushOrder, AnAppendedRecordIsFlushedBeforeAppendReturnsAndANewFilesFolderAtOnce) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    const std::string journal = (folder.path() / "backups/.arcavex.journal").string();
    Calls().clear();
    Result<std::unique_ptr<AppendingFile>> file = AppendingFile::Open(journal, 0);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(Calls(), std::vector<std::string>{"flush backups"});
    for (int record = 1; record <= 2; ++record) {
        Calls().clear();
        ASSERT_TRUE((*file)->Append("record\n").ok());
        EXPECT_EQ(Calls(), std::vector<std::string>{"flush .arcavex.journal"});
    }
}

}  // namespace
}  // namespace platform
