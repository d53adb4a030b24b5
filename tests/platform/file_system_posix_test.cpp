// The real file system on what only POSIX has: pipes, sockets, devices and symbolic links,
// permission bits, names that differ only in letter case, a file size limit, and the copy
// mechanisms of Linux one by one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_posix_internal.h"
#include "platform/file_system_test_helpers.h"
#include "support/clone_probe.h"
#include "support/file_size_limit.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"

namespace platform {
namespace file_system_test {

// Repeating the two characters of "\D" 2100 times gives 4200, over Linux's PATH_MAX of 4096, while
// each single name stays one letter long: only the whole path is too long. It stands outside the
// unnamed namespace because file_system_test.cpp uses it and kDiskFullError too.
const std::string kPathTooLong = "." + Repeat("\\D", 2100) + "\\X.APP";  // > PATH_MAX
// The error a copy torn by the fault injector has to report; file_system_test.cpp compares its
// text with the message.
const int kDiskFullError = ENOSPC;

namespace {

using testing_support::FileSizeLimit;
using testing_support::Local;
using testing_support::TempWorkingFolder;

// stat follows links, so for a link this gives the state of the file it points to. A failure
// throws, which ends the test instead of letting it compare zeros.
struct stat StatOf(const std::string& name) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + name);
    return info;
}

// Binding a Unix socket to a path makes the entry on disk, and closing the descriptor does not
// remove it, so the socket file stays for the test to examine. The name has to fit in sun_path,
// about a hundred bytes, which is why a short relative one is used.
void MakeSocket(const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the address was zeroed above, so the name
    // stays terminated.
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    const bool bound =
        fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Closed before the throw below, so a failed bind does not leak the descriptor.
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("cannot make the socket " + name);
}

TEST(Examine, GivesNoEntryForPipesSocketsOrDevicesAndFollowsLinks) {
    TempWorkingFolder folder;
    folder.WriteFile("target.txt", "seven!!");
    SetModified("target.txt", LocalSeconds(2013, 1, 2, 3, 4, 5), 0);
    folder.MakeFolder("sub");
    folder.MakeFolder("special");
    // Opening a pipe for reading waits until someone opens it for writing, so an Examine that
    // simply opened what it looks at would hang here.
    ASSERT_EQ(mkfifo("special/pipe", 0644), 0);
    MakeSocket("special/sock");
    ASSERT_EQ(symlink("../target.txt", "special/link.txt"), 0);
    ASSERT_EQ(symlink("../sub", "special/link.dir"), 0);
    ASSERT_EQ(symlink("/dev/null", "special/null"), 0);
    ASSERT_EQ(symlink("../nothing.txt", "special/dangling"), 0);
    // Each of these two links points to the other, so following them ends in an error other than
    // "not found". That is why the loop is expected to be there without an entry, while the
    // dangling link counts as missing.
    ASSERT_EQ(symlink("loop.b", "special/loop.a"), 0);
    ASSERT_EQ(symlink("loop.a", "special/loop.b"), 0);

    // Seven bytes and the time of target.txt: the link has to show the size and time of the file
    // it points to, not its own.
    const PathInfo plain{true, Entry(7, 2013, 1, 2, ClockTimeFrom(3, 4, 5, 0))};
    ExpectExamined({
        {"a link to a file is followed", ".\\SPECIAL\\LINK.TXT", plain},
        {"a link to a folder", ".\\SPECIAL\\LINK.DIR", kNotListed},
        {"a pipe is a system file", ".\\SPECIAL\\PIPE", kNotListed},
        {"a socket is a system file", ".\\SPECIAL\\SOCK", kNotListed},
        {"a device is a system file", "/DEV/NULL", kNotListed},
        {"a link to a device is a system file", ".\\SPECIAL\\NULL", kNotListed},
        {"a loop of links cannot be examined but is there", ".\\SPECIAL\\LOOP.A", kNotListed},
        {"a link to nothing", ".\\SPECIAL\\DANGLING", kMissing},
    });
}

// Windows asks the system at every look and holds no two names that differ only in case.
TEST(FileSystem, SeesFilesMadeByOthersOnlyFromTheNextOperation) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    const auto file_system = NewRealFileSystem();
    file_system->BeginOperation();
    // This first look finds the folder empty, and the second look, after the file is made, still
    // has to answer from that state.
    EXPECT_FALSE(file_system->Exists(".\\BACKUPS\\V1.APP"));

    // Within an operation the folder is not read again, so a file another program made
    // under a name of another case stays unseen until the next operation begins.
    folder.WriteFile("backups/v1.app", "x");
    EXPECT_FALSE(file_system->Exists(".\\BACKUPS\\V1.APP"));
    file_system->BeginOperation();
    EXPECT_TRUE(file_system->Exists(".\\BACKUPS\\V1.APP"));
}

TEST(FileSystem, KeepsItsListingsInStepWithItsOwnCopiesAndDeletes) {
    TempWorkingFolder folder;
    folder.WriteFile("ventas.app", "bytes");
    folder.WriteFile("backups/Ab.app", "first");
    folder.WriteFile("backups/aB.app", "second!");
    const auto file_system = NewRealFileSystem();
    file_system->BeginOperation();
    // Both "Ab.app" and "aB.app" fit this path when case is ignored. The 5 bytes of "first" show
    // that "Ab.app" is the one chosen; the other holds 7.
    ASSERT_EQ(file_system->Examine(".\\BACKUPS\\AB.APP").entry->size, 5u);

    // No BeginOperation follows, so the copy itself has to bring the listing up to date, or the
    // new file would stay unseen like one made by another program. The same goes for the delete
    // below.
    ASSERT_TRUE(file_system->Copy(".\\VENTAS.APP", ".\\BACKUPS\\copia.app").ok());
    EXPECT_TRUE(file_system->Exists(".\\BACKUPS\\COPIA.APP"));

    // With "Ab.app" gone, the same catalogue path now names "aB.app".
    ASSERT_TRUE(file_system->Delete(".\\BACKUPS\\AB.APP").ok());
    const PathInfo info = file_system->Examine(".\\BACKUPS\\AB.APP");
    ASSERT_TRUE(info.entry.has_value());
    EXPECT_EQ(info.entry->size, 7u);
}

TEST(Copy, GivesTheCopyTheSourcesModeAndItsOwnersWriteAndFindsTheTargetInAnyCase) {
    struct Case {
        const char* name;
        mode_t mode;
        const char* old_target;  // on disk before the copy, or null
        const char* written;     // the target's name on disk
    } const cases[] = {
        {"an ordinary mode", 0644, nullptr, "backups/OLD.APP"},
        {"a mode without others' read", 0640, nullptr, "backups/OLD.APP"},
        {"a read-only source gives a copy its owner can replace later", 0444, nullptr,
         "backups/OLD.APP"},
        {"a target named in another case is the one replaced", 0644, "backups/old.app",
         "backups/old.app"},
        {"the old target's mode is not kept", 0640, "backups/OLD.APP", "backups/OLD.APP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.MakeFolder("backups");
        folder.WriteFile("proy/ventas.app", "ventas");
        // The mode is set after the bytes are written, since a file of mode 0444 would refuse its
        // owner the write.
        ASSERT_EQ(chmod("proy/ventas.app", c.mode), 0);
        SetModified("proy/ventas.app", LocalSeconds(2014, 7, 5, 9, 30, 15), 123'456'789);
        if (c.old_target != nullptr) {
            folder.WriteFile(c.old_target, std::string(100, 'o'));
            // The old target differs from the source both in mode, 0600, and in length, 100 bytes
            // against 6, so anything kept from it would show in the checks below.
            ASSERT_EQ(chmod(c.old_target, 0600), 0);
        }
        const auto file_system = NewRealFileSystem();

        const Status status = file_system->Copy(".\\PROY\\VENTAS.APP", ".\\BACKUPS\\OLD.APP");
        ASSERT_TRUE(status.ok()) << status.ToString();
        EXPECT_EQ(folder.ReadFile(c.written), "ventas");
        const struct stat source = StatOf("proy/ventas.app");
        const struct stat target = StatOf(c.written);
        EXPECT_EQ(target.st_mtim.tv_sec, source.st_mtim.tv_sec);
        EXPECT_EQ(target.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
        // The mask drops the file type bits. The owner's write bit is added to the source's mode:
        // 0444 becomes 0644, while 0640 and 0644 already have it and stay as they are.
        EXPECT_EQ(target.st_mode & 07777, c.mode | S_IWUSR);
        // The whole tree is compared, so a second file "OLD.APP" beside "old.app" would be
        // noticed, which reading the one expected name would not show.
        EXPECT_EQ(folder.Tree(), std::string(c.written) + " (6)\nproy/ventas.app (6)\n");
    }
}

TEST(Copy, ThatFailsMidwayLeavesTheOldTargetAndNoTemporary) {
    TempWorkingFolder folder;
    // 64 KiB against the limit of 8192 bytes set below: the copy can start writing but cannot
    // finish.
    folder.WriteFile("proy/ventas.app", RandomBytes(std::size_t{64} * 1024));
    folder.WriteFile("backups/V.APP", "the version already there");
    SetModified("backups/V.APP", LocalSeconds(2014, 7, 5, 9, 30, 0), 0);
    const std::string tree = folder.Tree();
    const auto file_system = NewRealFileSystem();
    file_system->BeginOperation();
    ASSERT_TRUE(file_system->Exists(".\\BACKUPS\\V.APP"));  // folders listed before the limit

    Status status;
    {
        // The limit is in force only inside this block, around the copy; it is gone again before
        // the checks.
        const FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.set());
        status = file_system->Copy(".\\PROY\\VENTAS.APP", ".\\BACKUPS\\V.APP");
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.kind(), StatusKind::kIoError);
    // The message carries the system's own text for the error that stopped the write, here EFBIG
    // for a file grown past its limit, and names both paths as the caller gave them.
    EXPECT_EQ(status.message(), "cannot copy .\\PROY\\VENTAS.APP to .\\BACKUPS\\V.APP: " +
                                    std::string(strerror(EFBIG)));
    EXPECT_EQ(folder.ReadFile("backups/V.APP"), "the version already there");
    // The old time, together with the old bytes, shows that the target was not rewritten and then
    // restored.
    EXPECT_EQ(folder.Modified("backups/V.APP"), Local(2014, 7, 5, 9, 30, 0));
    EXPECT_EQ(folder.Tree(), tree);
}

TEST(Delete, RemovesALinkAndLeavesWhatItPointsTo) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/ventas.app", "ventas");
    folder.MakeFolder("links");
    ASSERT_EQ(symlink("../proy/ventas.app", "links/ventas.app"), 0);
    const auto file_system = NewRealFileSystem();

    const Status status = file_system->Delete(".\\LINKS\\VENTAS.APP");
    EXPECT_TRUE(status.ok()) << status.ToString();
    EXPECT_FALSE(folder.Exists("links/ventas.app"));
    // Tree lists files, so the emptied folder "links" does not appear. What has to be there is the
    // file the link pointed to, with its 6 bytes.
    EXPECT_EQ(folder.Tree(), "proy/ventas.app (6)\n");
}

TEST(CopyFileBytes, EveryMechanismCopiesEveryByte) {
    using internal::CopyMechanism;
    // kReflink is not skipped where the file system cannot clone: the call still has to return 0
    // and leave all the bytes in the target, so it needs another way to copy them.
    const CopyMechanism mechanisms[] = {CopyMechanism::kReflink, CopyMechanism::kCopyFileRange,
                                        CopyMechanism::kReadWrite};
    constexpr std::size_t kKiB = 1024;
    // Nothing, a single byte, one byte under 4 KiB, exactly 256 KiB and one more, and a size past
    // 1 MiB that leaves a short last piece. These are the places where a loop over chunks goes
    // wrong by one.
    const std::size_t sizes[] = {0, 1, 4095, 256 * kKiB, 256 * kKiB + 1, 1024 * kKiB + 13};
    TempWorkingFolder folder;
    for (const CopyMechanism mechanism : mechanisms) {
        for (const std::size_t size : sizes) {
            SCOPED_TRACE("mechanism " + std::to_string(static_cast<int>(mechanism)) + ", " +
                         std::to_string(size) + " bytes");
            const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
            folder.WriteFile("source", bytes);
            const int source = open("source", O_RDONLY);
            // The same target is used in every round, so O_TRUNC matters: the second mechanism
            // starts with size 0 right after the first has written 1 MiB and 13 bytes.
            const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(source, 0);
            ASSERT_GE(target, 0);
            EXPECT_EQ(internal::CopyFileBytes(source, target, mechanism, UINT64_MAX), 0);
            close(source);
            close(target);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, up to a
            // megabyte of random bytes, on a failure.
            EXPECT_TRUE(folder.ReadFile("target") == bytes);
        }
    }
}

TEST(CopyFileBytes, CopyFileRangeAndReadWriteStopAtTheMostBytesAsked) {
    // A source that grew since it was listed is copied as far as the listing saw (a clone takes
    // it whole, and the copy compares the length it got).
    using internal::CopyMechanism;
    const std::string bytes = RandomBytes(1024 * 1024 + 13, 7);
    TempWorkingFolder folder;
    folder.WriteFile("source", bytes);
    for (const CopyMechanism mechanism :
         {CopyMechanism::kCopyFileRange, CopyMechanism::kReadWrite}) {
        // The last two values are the source's exact size and one byte more: asking for more than
        // there is must end at the end of the source without an error.
        for (const std::size_t most : {std::size_t{0}, std::size_t{1}, std::size_t{300} * 1024,
                                       bytes.size(), bytes.size() + 1}) {
            SCOPED_TRACE("mechanism " + std::to_string(static_cast<int>(mechanism)) + ", at most " +
                         std::to_string(most));
            const int source = open("source", O_RDONLY);
            const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(source, 0);
            ASSERT_GE(target, 0);
            // Stopping at the most bytes asked is a success and gives 0, unlike running into the
            // write limit, the argument before it, which the next test expects to give ENOSPC.
            EXPECT_EQ(internal::CopyFileBytes(source, target, mechanism, UINT64_MAX, most), 0);
            close(source);
            close(target);
            // substr cuts its count to what is there, so for one byte more than the size the whole
            // source is expected.
            EXPECT_TRUE(folder.ReadFile("target") == bytes.substr(0, most));
        }
    }
}

TEST(CopyFileBytes, StopsAtTheWriteLimitAsOnAFullDisk) {
    // The error belongs to bytes that found no room, not to reaching the limit: 299,999 fails with
    // that many bytes written, while 300,000 holds the file exactly and succeeds.
    struct Case {
        const char* name;
        std::uint64_t limit;
        int error;
        std::size_t written;
    } const cases[] = {
        {"no room at all", 0, ENOSPC, 0},
        {"room for part of the first chunk", 1000, ENOSPC, 1000},
        {"room for one byte less than the file", 300'000 - 1, ENOSPC, 300'000 - 1},
        {"room for exactly the file", 300'000, 0, 300'000},
        {"room to spare", 300'001, 0, 300'000},
    };
    TempWorkingFolder folder;
    const std::string bytes = RandomBytes(300'000);
    folder.WriteFile("source", bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int source = open("source", O_RDONLY);
        const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(source, 0);
        ASSERT_GE(target, 0);
        // Even when a clone is asked for, a limit below the file's size has to be kept to the
        // byte: a limit of 1000 leaves 1000 bytes, where a clone would have put all 300,000 in
        // place at once.
        EXPECT_EQ(
            internal::CopyFileBytes(source, target, internal::CopyMechanism::kReflink, c.limit),
            c.error);
        close(source);
        close(target);
        EXPECT_TRUE(folder.ReadFile("target") == bytes.substr(0, c.written));
    }
}

// A copy of a listed state whose source changes while it is read, each change made when the
// copy tells of its bytes: the copy is refused as changed, never named, and reads no further
// than the bytes the listed state held.
TEST(CopyBatch, ACopyOfAListedStateIsRefusedWhenItsSourceChangesWhileItIsRead) {
    // The changes below are made from the progress hook while the copy is under way; a clone made
    // in one step leaves no moment for them.
    if (testing_support::ClonesCopies()) GTEST_SKIP() << "copies here are clones, made in one step";
    constexpr std::int64_t kSeconds = 1'404'545'447;  // 2014-07-05 09:30:47 in Madrid
    constexpr long kNanoseconds = 250'000'000;
    const std::string bytes = RandomBytes(3 * kCopyProgressBytes + 5, 5);
    const auto append = [](const char* file, std::size_t count) {
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before a caller sets its time back.
        std::ofstream(file, std::ios::binary | std::ios::app) << std::string(count, 'x');
    };
    const auto time_set_back = [](const char* file) {
        // ASSERT_TRUE leaves only this lambda, not the test, but the failure is recorded all the
        // same.
        ASSERT_TRUE(testing_support::SetModifiedSeconds(file, kSeconds, kNanoseconds));
    };
    struct Case {
        const char* name;
        std::function<void(const char* file, int step)> change;
    } const cases[] = {
        {"rewritten in place, the same size, within the same second",
         [](const char* file, int step) {
             if (step != 1) return;
             std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << "rewritten";
             // One nanosecond later than listed: the size and the whole second both still match,
             // so only the finer part of the time gives the change away.
             ASSERT_TRUE(testing_support::SetModifiedSeconds(file, kSeconds, kNanoseconds + 1));
         }},
        {"grown, its time set back",
         [&](const char* file, int step) {
             if (step != 1) return;
             // With the time put back afterwards, the 10 bytes more are what tells the file from
             // the listed one.
             append(file, 10);
             time_set_back(file);
         }},
        {"cut short, its time set back",
         [&](const char* file, int step) {
             if (step != 1) return;
             // Cut to the length of one progress step, so the copy meets the end of the source
             // before it has the bytes that were listed.
             std::filesystem::resize_file(file, kCopyProgressBytes);
             time_set_back(file);
         }},
        {"growing at every step",
         [&](const char* file, int step) {
             // Stops after 8 steps, so that a copy which followed the growing end would finish and
             // fail the check of most_told instead of running on without end.
             if (step <= 8) append(file, kCopyProgressBytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("proy/big.app", bytes);
        folder.MakeFolder("backups");
        time_set_back("proy/big.app");
        const auto file_system = NewRealFileSystem();
        const std::optional<DirectoryEntry> listed = file_system->Examine(".\\PROY\\BIG.APP").entry;
        ASSERT_TRUE(listed.has_value());
        const std::unique_ptr<CopyBatch> batch = file_system->NewCopyBatch();
        int step = 0;
        std::uint64_t most_told = 0;
        // Called from inside AddAsListed, so the source changes between two reads of the same
        // copy. Steps count from 1.
        batch->SetProgress([&](std::uint64_t copied, std::uint64_t) {
            most_told = std::max(most_told, copied);
            c.change("proy/big.app", ++step);
        });

        const Status staged =
            batch->AddAsListed(".\\PROY\\BIG.APP", ".\\BACKUPS\\BIG.APP", *listed);

        EXPECT_EQ(staged.kind(), StatusKind::kChanged) << staged.ToString();
        // Without a single call of the hook the source would not have changed, and the test would
        // have shown nothing.
        EXPECT_GE(step, 1);
        EXPECT_LE(most_told, bytes.size());
        // The refused copy still has its outcome in the batch, and publishing must not turn it
        // into a success.
        for (const Status& outcome : batch->Publish()) EXPECT_FALSE(outcome.ok());
        // With "proy" left out, an empty tree means that "backups" holds neither the copy nor its
        // temporary.
        EXPECT_EQ(folder.Tree({"proy"}), "");
    }
}

TEST(CopyFileBytes, TellsItsHookOfTheBytesWrittenEveryFewMiB) {
    using internal::CopyMechanism;
    // Two full steps and 13 bytes, so the hook has to be called while the copy still has bytes to
    // go.
    const std::string bytes = RandomBytes(2 * kCopyProgressBytes + 13, 11);
    TempWorkingFolder folder;
    folder.WriteFile("source", bytes);
    for (const CopyMechanism mechanism :
         {CopyMechanism::kCopyFileRange, CopyMechanism::kReadWrite}) {
        SCOPED_TRACE("mechanism " + std::to_string(static_cast<int>(mechanism)));
        const int source = open("source", O_RDONLY);
        const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(source, 0);
        ASSERT_GE(target, 0);
        std::vector<std::uint64_t> told;
        const internal::CopiedBytes hook = [&told](std::uint64_t copied) {
            told.push_back(copied);
        };
        // The first UINT64_MAX sets no write limit and the second no most bytes, so the hook is
        // the only thing added to a plain copy.
        EXPECT_EQ(internal::CopyFileBytes(source, target, mechanism, UINT64_MAX, UINT64_MAX, hook),
                  0);
        close(source);
        close(target);
        EXPECT_TRUE(folder.ReadFile("target") == bytes);
        ExpectToldEveryStep(told, bytes.size());
    }
}

}  // namespace
}  // namespace file_system_test
}  // namespace platform
