// The real file system on real files in a temporary working folder, on both systems, and the
// fault injector that later tests use to force failures. What only one system has (POSIX's
// pipes, sockets, links, permission bits, letter case and copy mechanisms; Windows' file
// attributes and long paths) is tested in file_system_<os>_test.cpp.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system_test_helpers.h"
#include "platform/native_file.h"
#include "platform/text.h"
#include "support/clone_probe.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_working_folder.h"

namespace platform {
namespace file_system_test {
namespace {

namespace fs = std::filesystem;
using testing_support::FaultInjectingFileSystem;
using testing_support::FileOperation;
using testing_support::Local;
using testing_support::TempWorkingFolder;

// Whether the owner may write the file (POSIX's write bit, Windows' read-only attribute).
bool Writable(const std::string& name) {
    return (fs::status(testing_support::PathOfUtf8(name)).permissions() & fs::perms::owner_write) !=
           fs::perms::none;
}

// Takes everyone's write permission away, as a user protecting a file does.
void MakeReadOnly(const std::string& name) {
    fs::permissions(testing_support::PathOfUtf8(name),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// The modification time of a file to the system's precision, for comparing two files' times.
std::pair<std::int64_t, long> ModifiedExactly(const std::string& name) {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (!testing_support::ModifiedSeconds(testing_support::PathOfUtf8(name), seconds,
                                          &nanoseconds)) {
        // The ASSERT macros only work in functions that return nothing, so the failure is recorded
        // here and the zeros are returned. Two unreadable files would then compare equal, but the
        // test has already failed.
        ADD_FAILURE() << "no time for " << name;
    }
    return {seconds, nanoseconds};
}

TEST(Examine, ListsAPlainFileWithItsLocalModificationInWholeSeconds) {
    // Rounding 999,999,999 nanoseconds up would list 9:30:16 instead of 9:30:15. Midnight is
    // expected as a plain 0 rather than through ClockTimeFrom, which ties the listed value down
    // without relying on that function.
    struct Case {
        const char* name;
        std::size_t size;
        std::int64_t seconds;
        long nanoseconds;
        DirectoryEntry expected;
    } const cases[] = {
        {"an ordinary time", 6, LocalSeconds(2014, 7, 5, 9, 30, 15), 0,
         Entry(6, 2014, 7, 5, ClockTimeFrom(9, 30, 15, 0))},
        {"fractions of a second are dropped, not rounded", 1, LocalSeconds(2014, 7, 5, 9, 30, 15),
         999'999'999, Entry(1, 2014, 7, 5, ClockTimeFrom(9, 30, 15, 0))},
        {"exactly midnight has time 0", 3, LocalSeconds(2014, 7, 5, 0, 0, 0), 0,
         Entry(3, 2014, 7, 5, 0)},
        {"a second after midnight", 3, LocalSeconds(2014, 7, 5, 0, 0, 1), 0,
         Entry(3, 2014, 7, 5, ClockTimeFrom(0, 0, 1, 0))},
        {"the last second of the day", 3, LocalSeconds(2013, 12, 31, 23, 59, 59), 500'000'000,
         Entry(3, 2013, 12, 31, ClockTimeFrom(23, 59, 59, 0))},
        {"an empty file", 0, LocalSeconds(2001, 1, 15, 12, 0, 0), 0,
         Entry(0, 2001, 1, 15, ClockTimeFrom(12, 0, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("ventas.app", std::string(c.size, 'x'));
        // Set after the write, because writing gives the file the present time.
        SetModified("ventas.app", c.seconds, c.nanoseconds);
        const auto file_system = NewRealFileSystem();
        const PathInfo info = file_system->Examine(".\\VENTAS.APP");
        // Compares the whole PathInfo, so the flag that the path exists, the size, the date and
        // the time all have to agree.
        EXPECT_EQ(info, (PathInfo{true, c.expected}));
        EXPECT_TRUE(file_system->Exists(".\\VENTAS.APP"));
    }
}

TEST(Examine, KeepsTheLow32BitsOfTheSize) {
    // The listed size has 32 bits, so what is listed is the size modulo 4 GiB: 4,294,967,296 + 5
    // bytes are listed as 5. A listed size of 0 therefore does not prove that a file is empty.
    struct Case {
        const char* name;
        std::uint64_t size;
        std::uint32_t listed;
    } const cases[] = {
        {"just below 4 GiB", k4GiB - 1, 0xFFFF'FFFF},
        {"exactly 4 GiB wraps to 0", k4GiB, 0},
        {"4 GiB and 5 bytes", k4GiB + 5, 5},
    };
    TempWorkingFolder folder;
    folder.WriteFile("big.dat", "");
    // One file system serves all three sizes with no BeginOperation between them, so Examine has
    // to read the size from the file at each look and not keep it from an earlier one.
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::resize_file("big.dat", c.size);  // sparse: no disk is spent
        const PathInfo info = file_system->Examine(".\\BIG.DAT");
        ASSERT_TRUE(info.entry.has_value());
        EXPECT_EQ(info.entry->size, c.listed);
    }
}

// Pipes, sockets, devices and links, each system's hidden and system files: their own tests.
TEST(Examine, GivesAnEntryOnlyForAPlainFile) {
    TempWorkingFolder folder;
    folder.WriteFile("target.txt", "seven!!");
    SetModified("target.txt", LocalSeconds(2013, 1, 2, 3, 4, 5), 0);
    folder.WriteFile(".hidden.app", "hidden");
    folder.MakeFolder("sub");
    // Makes whatever the running system has for a system file; on POSIX that is a pipe.
    ASSERT_TRUE(testing_support::MakeSystemFile("system.app"));

    const PathInfo plain{true, Entry(7, 2013, 1, 2, ClockTimeFrom(3, 4, 5, 0))};
    // Two kinds of "no entry" have to be kept apart: kNotListed for something that is there but is
    // no plain file, kMissing for nothing at all. Names and paths too long for the system, and a
    // path that goes on below a plain file, count as missing, since no such file can exist;
    // Examine gives no error for them.
    ExpectExamined({
        {"a plain file", ".\\TARGET.TXT", plain},
        {"a folder", ".\\SUB", kNotListed},
        {"a name starting with a dot is hidden", ".\\.HIDDEN.APP", kNotListed},
        {"a system file", ".\\SYSTEM.APP", kNotListed},
        {"a missing file", ".\\NOTHING.TXT", kMissing},
        {"a file in a missing folder", ".\\NOWHERE\\NOTHING.TXT", kMissing},
        {"a file below a plain file", ".\\TARGET.TXT\\X.APP", kMissing},
        {"a name longer than the system allows", kNameTooLong, kMissing},
        {"a path longer than the system allows", kPathTooLong, kMissing},
    });
}

TEST(Examine, FindsFilesWhateverTheCaseOfTheirRealNames) {
    TempWorkingFolder folder;
    // The three files have 1, 2 and 3 bytes, so the size alone tells which of them a path led to.
    folder.WriteFile("backups/140705-0930-VENTAS.APP", "1");
    folder.WriteFile("proy/ventas.app", "22");
    folder.WriteFile("Datos/Año/Datos.DCT", "333");
    // A watched file is kept with its whole path upper-cased, the temporary folder's included.
    const std::string root = UpperCase(folder.path().string());
    struct Case {
        const char* name;
        std::string path;
        std::uint32_t size;
    } const cases[] = {
        {"BACKUPS is the folder backups", ".\\BACKUPS\\140705-0930-VENTAS.APP", 1},
        {"a lower-case watched file by its upper-cased full path", root + "/PROY/VENTAS.APP", 2},
        {"backslashes in a full path", root + "\\PROY\\VENTAS.APP", 2},
        {"Latin-1 letters fold too", root + "/DATOS/AÑO/DATOS.DCT", 3},
    };
    // Shared by all the paths on purpose: no file changes in this test, so what was learnt about
    // the folders for one path has to serve the next one as well.
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathInfo info = file_system->Examine(c.path);
        ASSERT_TRUE(info.entry.has_value());
        EXPECT_EQ(info.entry->size, c.size);
    }
}

// Modes are POSIX's own: file_system_posix_test.cpp checks them.
TEST(Copy, ReplacesTheTargetWithTheSourcesBytesAndTime) {
    // The longer old target shows why the copy must replace the file: writing the 3 bytes of "new"
    // over 100 bytes in place would leave 97 old ones behind. The file of several buffers has
    // 786,439 bytes, so its last piece is only 7 bytes long.
    struct Case {
        const char* name;
        std::string bytes;
        bool read_only;          // the source
        const char* old_target;  // on disk before the copy, or null
        const char* to;
        const char* written;  // the target's name on disk
    } const cases[] = {
        {"a version into backups", "ventas", false, nullptr, ".\\BACKUPS\\140705-0930-VENTAS.APP",
         "backups/140705-0930-VENTAS.APP"},
        {"an empty file", "", false, nullptr, ".\\BACKUPS\\E.APP", "backups/E.APP"},
        {"a file of several buffers", RandomBytes(3 * 256 * 1024 + 7), false, nullptr,
         ".\\BACKUPS\\BIG.APP", "backups/BIG.APP"},
        {"a longer target is replaced, not overwritten in place", "new", false, "backups/OLD.APP",
         ".\\BACKUPS\\OLD.APP", "backups/OLD.APP"},
        {"a read-only source gives a copy its owner can replace later", "read only", true, nullptr,
         ".\\BACKUPS\\RO.APP", "backups/RO.APP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.MakeFolder("backups");
        folder.WriteFile("proy/ventas.app", c.bytes);
        // The nanoseconds are not zero, so that a copy which carries over only whole seconds can
        // be told from an exact one.
        SetModified("proy/ventas.app", LocalSeconds(2014, 7, 5, 9, 30, 15), 123'456'789);
        // Protected only after its bytes and time are in place, since a read-only file would
        // refuse the write.
        if (c.read_only) MakeReadOnly("proy/ventas.app");
        if (c.old_target != nullptr) folder.WriteFile(c.old_target, std::string(100, 'o'));
        const auto file_system = NewRealFileSystem();

        const Status status = file_system->Copy(".\\PROY\\VENTAS.APP", c.to);
        ASSERT_TRUE(status.ok()) << status.ToString();
        EXPECT_EQ(folder.ReadFile(c.written), c.bytes);
        // The source's time as finely as the system keeps it.
        EXPECT_EQ(ModifiedExactly(c.written), ModifiedExactly("proy/ventas.app"));
        // Guards the comparison above: if the fractions had been lost in both files, the times
        // would be equal and prove nothing.
        EXPECT_NE(ModifiedExactly(c.written).second, 0);
        // Holds for the read-only source as well. A copy that took over the protection could not
        // be replaced by a later Copy, which refuses read-only targets, as the next test shows.
        EXPECT_TRUE(Writable(c.written));
        // Nothing else: no temporary left, no second file in another case.
        EXPECT_EQ(folder.Tree(), std::string(c.written) + " (" + std::to_string(c.bytes.size()) +
                                     ")\nproy/ventas.app (" + std::to_string(c.bytes.size()) +
                                     ")\n");
    }
}

TEST(Copy, RefusesToReplaceAFileItsOwnerMadeReadOnly) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/ventas.app", "version bytes");
    folder.WriteFile("work/ventas.app", "protected work");
    MakeReadOnly("work/ventas.app");
    const auto file_system = NewRealFileSystem();
    const Status status = file_system->Copy(".\\PROY\\VENTAS.APP", ".\\WORK\\VENTAS.APP");
    // On POSIX, renaming over a file needs write permission on its folder only, not on the file,
    // so the system would let the protected file be replaced. Copy has to look at the permission
    // itself and refuse.
    EXPECT_EQ(status.kind(), StatusKind::kInvalidArgument);
    EXPECT_NE(status.message().find("read-only"), std::string::npos);
    EXPECT_EQ(folder.ReadFile("work/ventas.app"), "protected work");
    // The protection has to survive too, not just the bytes: a copy that lifted it and then failed
    // would leave the file open to the next write.
    EXPECT_FALSE(Writable("work/ventas.app"));
    // 13 and 14 bytes are the lengths of the two texts written above, and no temporary stands
    // beside them.
    EXPECT_EQ(folder.Tree(), "proy/ventas.app (13)\nwork/ventas.app (14)\n");
}

TEST(Copy, FailsWithoutTouchingAnything) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/ventas.app", "new bytes");
    folder.WriteFile("backups/OLD.APP", "old bytes");
    folder.WriteFile("backups/sub/inside.app", "inside");
    folder.MakeFolder("special");
    ASSERT_TRUE(testing_support::MakeSystemFile("special/system.app"));
    // Taken once before the loop. As no case may change a file, the same text has to hold after
    // each of them, and one file system can serve them all.
    const std::string tree = folder.Tree({"special"});

    // When a copy fails, the status names one path, the one that caused it. source_at_fault says
    // which of the two that is, so that a caller can tell a bad source from a bad target.
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        StatusKind kind;
        bool source_at_fault;
    } const cases[] = {
        {"a missing source", ".\\PROY\\NADA.APP", ".\\BACKUPS\\OLD.APP", StatusKind::kNotFound,
         true},
        {"a missing target folder is not created", ".\\PROY\\VENTAS.APP", ".\\NOFOLDER\\OLD.APP",
         StatusKind::kNotFound, false},
        {"a folder as source", ".\\PROY", ".\\BACKUPS\\OLD.APP", StatusKind::kInvalidArgument,
         true},
        // On POSIX a pipe, which must not be waited on.
        {"a system file as source is refused", ".\\SPECIAL\\SYSTEM.APP", ".\\BACKUPS\\OLD.APP",
         StatusKind::kInvalidArgument, true},
        {"a folder as target", ".\\PROY\\VENTAS.APP", ".\\BACKUPS\\SUB", StatusKind::kIoError,
         false},
        {"a target name longer than the system allows", ".\\PROY\\VENTAS.APP",
         ".\\BACKUPS\\" + std::string(300, 'N'), StatusKind::kInvalidArgument, false},
        {"a source path longer than the system allows", kPathTooLong, ".\\BACKUPS\\OLD.APP",
         StatusKind::kInvalidArgument, true},
    };
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = file_system->Copy(c.from, c.to);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.kind(), c.kind) << status.ToString();
        // rfind with position 0 can match only at the very start, so this asks whether the message
        // begins with the text. What follows the colon is the cause, which differs between
        // systems.
        EXPECT_EQ(status.message().rfind("cannot copy " + c.from + " to " + c.to + ": ", 0), 0u)
            << status.message();
        EXPECT_EQ(status.path(), c.source_at_fault ? c.from : c.to);
        EXPECT_EQ(folder.Tree({"special"}), tree);
        // The tree shows names and sizes only; bytes changed in place without a change of length
        // would be noticed only here.
        EXPECT_EQ(folder.ReadFile("backups/OLD.APP"), "old bytes");
    }
    // A copy must not make the missing target folder. Tree lists files, so an empty folder left
    // behind has to be looked for by its name.
    EXPECT_FALSE(folder.Exists("NOFOLDER"));
}

TEST(CopyBatch, NamesNothingUntilPublishedThenEveryCopyInTheOrderAdded) {
    TempWorkingFolder folder;
    // The first two sources differ in bytes and in time, so both can show afterwards which of them
    // the shared name SAME.APP ended up with.
    folder.WriteFile("proy/a.app", "first state", Local(2014, 7, 5, 9, 30, 15));
    folder.WriteFile("proy/b.app", "second state", Local(2014, 7, 5, 9, 30, 45));
    folder.WriteFile("proy/c.app", RandomBytes(300'000), Local(2015, 1, 2, 3, 4, 5));
    folder.WriteFile("backups/OLD.APP", "the version already there");
    const auto file_system = NewRealFileSystem();
    const std::unique_ptr<CopyBatch> batch = file_system->NewCopyBatch();
    ASSERT_TRUE(batch->Add(".\\PROY\\A.APP", ".\\BACKUPS\\SAME.APP").ok());
    ASSERT_TRUE(batch->Add(".\\PROY\\B.APP", ".\\BACKUPS\\SAME.APP").ok());
    ASSERT_TRUE(batch->Add(".\\PROY\\C.APP", ".\\BACKUPS\\OLD.APP").ok());

    // Staged: the bytes are written beside the targets, under hidden names only.
    EXPECT_FALSE(folder.Exists("backups/SAME.APP"));
    EXPECT_EQ(folder.ReadFile("backups/OLD.APP"), "the version already there");
    // The file system's own view has to agree with the disk: a staged copy must not be entered in
    // its listings before it has its name.
    EXPECT_FALSE(file_system->Exists(".\\BACKUPS\\SAME.APP"));

    const std::vector<Status> outcomes = batch->Publish();
    ASSERT_EQ(outcomes.size(), 3u);
    for (const Status& outcome : outcomes) EXPECT_TRUE(outcome.ok()) << outcome.ToString();
    // Two copies to one name: the later one is what stays, as if copied one after the other.
    EXPECT_EQ(folder.ReadFile("backups/SAME.APP"), "second state");
    EXPECT_EQ(folder.Modified("backups/SAME.APP"), Local(2014, 7, 5, 9, 30, 45));
    EXPECT_TRUE(folder.ReadFile("backups/OLD.APP") == folder.ReadFile("proy/c.app"));
    EXPECT_EQ(folder.Modified("backups/OLD.APP"), Local(2015, 1, 2, 3, 4, 5));
    // Asked without a new BeginOperation, so Publish has to bring the listings up to date,
    // including the answer "not there" given above.
    EXPECT_TRUE(file_system->Exists(".\\BACKUPS\\SAME.APP"));
    // Two files from three copies, with 12 bytes for "second state": the temporary of the copy
    // that was replaced is gone too.
    EXPECT_EQ(folder.Tree({"proy"}), "backups/OLD.APP (300000)\nbackups/SAME.APP (12)\n");
}

TEST(CopyBatch, DroppedUnpublishedLeavesEverythingAsItWas) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/a.app", RandomBytes(100'000));
    folder.WriteFile("backups/OLD.APP", "the version already there");
    // Taken before the batch exists, so any temporary the batch leaves behind makes the trees
    // differ.
    const std::string tree = folder.Tree();
    const auto file_system = NewRealFileSystem();
    {
        // The batch is destroyed at the end of this block without Publish. Its end is then the
        // only moment at which the temporaries of the staged copies can be removed.
        const std::unique_ptr<CopyBatch> batch = file_system->NewCopyBatch();
        // One copy would replace a file and the next would make a new one; neither may leave a
        // trace.
        ASSERT_TRUE(batch->Add(".\\PROY\\A.APP", ".\\BACKUPS\\OLD.APP").ok());
        ASSERT_TRUE(batch->Add(".\\PROY\\A.APP", ".\\BACKUPS\\NEW.APP").ok());
    }
    EXPECT_EQ(folder.Tree(), tree);
    EXPECT_EQ(folder.ReadFile("backups/OLD.APP"), "the version already there");
}

TEST(CopyBatch, AFailedCopyLeavesItsTargetAsItWasAndTheOthersArePublished) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/a.app", "a bytes");
    folder.WriteFile("backups/KEPT.APP", "protected");
    MakeReadOnly("backups/KEPT.APP");
    // Makes a folder under the very name a copy is to get. The temporary can still be written
    // beside it, so adding succeeds and the clash comes out only at the renaming in Publish.
    folder.WriteFile("backups/FOLDER.APP/inside", "inside");
    FaultInjectingFileSystem file_system;
    // Each Add counts as a copy call, those that fail included: ONE, TWO and KEPT are the first
    // three, so the fourth, THREE, is the one made to fail.
    file_system.FailCall(FileOperation::kCopy, 4);

    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool add_ok;      // staging succeeded
        bool publish_ok;  // the copy is in place
    } const cases[] = {
        {"a good copy", ".\\PROY\\A.APP", ".\\BACKUPS\\ONE.APP", true, true},
        {"a missing source fails when added", ".\\PROY\\NADA.APP", ".\\BACKUPS\\TWO.APP", false,
         false},
        {"a read-only target is refused when added", ".\\PROY\\A.APP", ".\\BACKUPS\\KEPT.APP",
         false, false},
        {"an injected failure never reaches the disk", ".\\PROY\\A.APP", ".\\BACKUPS\\THREE.APP",
         false, false},
        {"a folder under the target's name fails when renamed", ".\\PROY\\A.APP",
         ".\\BACKUPS\\FOLDER.APP", true, false},
        {"a good copy after the failures", ".\\PROY\\A.APP", ".\\BACKUPS\\FOUR.APP", true, true},
    };
    const std::unique_ptr<CopyBatch> batch = file_system.NewCopyBatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batch->Add(c.from, c.to).ok(), c.add_ok);
    }
    const std::vector<Status> outcomes = batch->Publish();
    // There is one outcome for each Add, failed ones included and in the order added. The loop
    // below relies on this when it uses the same index for outcomes and cases.
    ASSERT_EQ(outcomes.size(), std::size(cases));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(outcomes[i].ok(), cases[i].publish_ok) << outcomes[i].ToString();
        if (!outcomes[i].ok()) {
            // The cause after the colon is left open, since it is different for each failure; both
            // paths have to be named, because a batch holds many copies and the outcome is all the
            // caller gets.
            EXPECT_EQ(
                outcomes[i].message().rfind(
                    std::string("cannot copy ") + cases[i].from + " to " + cases[i].to + ": ", 0),
                0u);
        }
    }
    EXPECT_EQ(folder.ReadFile("backups/KEPT.APP"), "protected");
    // ONE and FOUR are in place with the 7 bytes of "a bytes", so neither a failed Add nor a
    // failed renaming stops the copies after it, and no temporary of the failed ones is left.
    EXPECT_EQ(folder.Tree({"proy"}),
              "backups/FOLDER.APP/inside (6)\nbackups/FOUR.APP (7)\nbackups/KEPT.APP (9)\n"
              "backups/ONE.APP (7)\n");
}

// Links: file_system_posix_test.cpp.
TEST(Delete, RemovesAFileAndRefusesAFolder) {
    // The tree as each case starts with it. Every refused or failed delete has to leave exactly
    // this.
    const char* const kUntouched =
        "backups/V1.APP (2)\nbackups/sub/inside.app (6)\nproy/ventas.app (6)\n";
    struct Case {
        const char* name;
        std::string path;
        StatusKind kind;
        const char* tree_after;
    } const cases[] = {
        {"a plain file", ".\\BACKUPS\\V1.APP", StatusKind::kOk,
         "backups/sub/inside.app (6)\nproy/ventas.app (6)\n"},
        {"a folder is refused", ".\\BACKUPS\\SUB", StatusKind::kInvalidArgument, kUntouched},
        {"a missing file", ".\\BACKUPS\\V2.APP", StatusKind::kNotFound, kUntouched},
        {"a name longer than the system allows", kNameTooLong, StatusKind::kInvalidArgument,
         kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since the first one really deletes a file that the later trees
        // expect.
        TempWorkingFolder folder;
        folder.WriteFile("proy/ventas.app", "ventas");
        folder.WriteFile("backups/V1.APP", "v1");
        folder.WriteFile("backups/sub/inside.app", "inside");
        const auto file_system = NewRealFileSystem();

        const Status status = file_system->Delete(c.path);
        EXPECT_EQ(status.kind(), c.kind) << status.ToString();
        // The prefix with the path as the caller gave it is checked only for failures; a status
        // that is ok has no cause to tell.
        if (!status.ok()) {
            EXPECT_EQ(status.message().rfind("cannot delete " + c.path + ": ", 0), 0u)
                << status.message();
        }
        EXPECT_EQ(folder.Tree(), c.tree_after);
    }
}

TEST(FileSystem, NeverCopiesFromNorDeletesAHiddenOrSystemFile) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/.hidden.app", "hidden");
    // Named like a temporary of a copy that is still running. Deleting it would pull the bytes out
    // from under that copy, which is one reason why hidden files are refused.
    folder.WriteFile("backups/.arcavex-1-0.tmp", "a live copy's temporary");
    folder.WriteFile("backups/OLD.APP", "old bytes");
    folder.MakeFolder("special");
    ASSERT_TRUE(testing_support::MakeSystemFile("special/system.app"));
    const std::string tree = folder.Tree({"special"});
    const auto file_system = NewRealFileSystem();
    struct Case {
        const char* name;
        // The calls are kept as functions so that copies and deletes can share one table and one
        // set of checks; they run in the loop, after the tree was taken.
        std::function<Status()> operation;
    } const cases[] = {
        {"a hidden source is not copied",
         [&] { return file_system->Copy(".\\PROY\\.HIDDEN.APP", ".\\BACKUPS\\OLD.APP"); }},
        {"a hidden file is not deleted",
         [&] { return file_system->Delete(".\\BACKUPS\\.ARCAVEX-1-0.TMP"); }},
        {"a system file is not deleted",
         [&] { return file_system->Delete(".\\SPECIAL\\SYSTEM.APP"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = c.operation();
        EXPECT_EQ(status.kind(), StatusKind::kInvalidArgument) << status.ToString();
        EXPECT_EQ(folder.Tree({"special"}), tree);
        // The trees above leave "special" out, so this is the check that would notice the system
        // file being deleted or replaced.
        EXPECT_TRUE(testing_support::IsSystemFile("special/system.app"));
    }
}

TEST(CopyBatch, TellsItsProgressOfEachLongCopyWithTheSourcesSize) {
    TempWorkingFolder folder;
    // A clone gives the target all its bytes at once, so there would be no progress to tell of.
    if (testing_support::ClonesCopies()) GTEST_SKIP() << "copies here are clones, made in one step";
    // Three full steps and 5 bytes, which makes the hook due several times within one copy.
    const std::string big = RandomBytes(3 * kCopyProgressBytes + 5, 3);
    folder.WriteFile("proy/small.app", "a few bytes");
    folder.WriteFile("proy/big.app", big);
    folder.MakeFolder("backups");
    const auto real = NewRealFileSystem();
    FaultInjectingFileSystem injector;
    // The fault injector hands the hook on to the batch it wraps.
    for (FileSystem* file_system :
         {static_cast<FileSystem*>(real.get()), static_cast<FileSystem*>(&injector)}) {
        SCOPED_TRACE(file_system == real.get() ? "real" : "through the fault injector");
        const std::unique_ptr<CopyBatch> batch = file_system->NewCopyBatch();
        std::vector<std::uint64_t> told;
        // Gathers the check over all calls of the hook, so one wrong total is remembered even if
        // later ones are right.
        bool whole_size = true;
        batch->SetProgress([&](std::uint64_t copied, std::uint64_t total) {
            told.push_back(copied);
            whole_size = whole_size && total == big.size();
        });
        ASSERT_TRUE(batch->Add(".\\PROY\\SMALL.APP", ".\\BACKUPS\\SMALL.APP").ok());
        // The 11 bytes of the small file are far below one step, so its copy must not call the
        // hook at all.
        EXPECT_TRUE(told.empty());
        ASSERT_TRUE(batch->Add(".\\PROY\\BIG.APP", ".\\BACKUPS\\BIG.APP").ok());
        ExpectToldEveryStep(told, big.size());
        EXPECT_TRUE(whole_size);
        for (const Status& outcome : batch->Publish()) {
            EXPECT_TRUE(outcome.ok()) << outcome.ToString();
        }
        // In the second round the file is there already from the first, so the copy through the
        // injector replaces it.
        EXPECT_TRUE(folder.ReadFile("backups/BIG.APP") == big);
    }
}

TEST(FileSystem, TellsItsTemporaryNoticeWhereEachCopyMakesItsTemporaryAndAFailedNoticeRefusesIt) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/v.app", "stored");
    folder.MakeFolder("proy");
#ifndef _WIN32  // making a symbolic link takes a privilege on Windows that tests do not have
    // The link is made before the file it points to, which symbolic links allow; the loop below
    // writes real/work.app. The link's text is relative to "proy", the folder it stands in.
    fs::create_symlink("../real/work.app", "proy/work.app");
#endif
    struct Case {
        const char* name;
        const char* to;
    } const cases[] = {
        {"a plain file", ".\\REAL\\WORK.APP"},
#ifndef _WIN32
        {"through a link, beside the file it points to", ".\\PROY\\WORK.APP"},
#endif
    };
    const auto real = NewRealFileSystem();
    FaultInjectingFileSystem injector;
    for (const Case& c : cases) {
        for (FileSystem* file_system :
             {static_cast<FileSystem*>(real.get()), static_cast<FileSystem*>(&injector)}) {
            SCOPED_TRACE(std::string(c.name) +
                         (file_system == real.get() ? ", real" : ", through the fault injector"));
            folder.WriteFile("real/work.app", "working");
            const fs::path real_folder = folder.path() / "real";
            std::vector<std::string> told;
            // The notice reads this variable by reference, so changing it further down turns the
            // answer from consent to refusal without setting the notice again.
            Status answer = Status::Ok();
            file_system->SetTemporaryNotice([&](const std::string& native_folder) {
                told.push_back(native_folder);
                return answer;
            });
            ASSERT_TRUE(file_system->Copy(".\\BACKUPS\\V.APP", c.to).ok());
            // One copy, one notice. A second would mean that a temporary was made, or announced,
            // in another folder as well.
            ASSERT_EQ(told.size(), 1u);
            // Asks whether both paths lead to the same folder instead of comparing their text,
            // since the notice may spell it differently, for instance when it was reached through
            // the link.
            EXPECT_TRUE(fs::equivalent(testing_support::PathOfUtf8(told[0]), real_folder))
                << told[0];
            EXPECT_EQ(folder.ReadFile("real/work.app"), "stored");

            // The copy above left "stored" in the file. With "working" back in place, a copy that
            // went ahead in spite of the refusal can be recognised.
            folder.WriteFile("real/work.app", "working");
            answer = Status::IoError("the journal cannot be written");
            const Status refused = file_system->Copy(".\\BACKUPS\\V.APP", c.to);
            // The notice's own error has to reach the caller, and the copy must stop before it
            // makes a temporary that nobody could be told of.
            EXPECT_NE(refused.message().find("the journal cannot be written"), std::string::npos)
                << refused.ToString();
            EXPECT_EQ(folder.ReadFile("real/work.app"), "working");
            for (const char* place : {"real", "proy"}) {  // no temporary was made
                // Both folders are looked at because a copy through the link could have put its
                // temporary on either side. The iterator also gives names that start with a dot,
                // as the temporaries' names do.
                for (const auto& entry : fs::directory_iterator(folder.path() / place)) {
                    EXPECT_EQ(entry.path().filename(), "work.app") << place;
                }
            }
            // The notice refers to told and answer, which end with this round, while the file
            // systems live on into the next case. Left in place, it would be a call into variables
            // that no longer exist.
            file_system->SetTemporaryNotice({});
        }
    }
}

TEST(FaultInjectingFileSystem, FailsExactlyTheNthCallCountedFromWhenItWasSet) {
    struct Case {
        const char* name;
        FileOperation operation;
        int nth;
    } const cases[] = {
        {"the next examine", FileOperation::kExamine, 1},
        {"the third examine", FileOperation::kExamine, 3},
        {"the second copy", FileOperation::kCopy, 2},
        {"the third delete", FileOperation::kDelete, 3},
    };
    constexpr int kCalls = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.MakeFolder("backups");
        // One file more than kCalls, f0 to f4, and each call takes its own: a delete of the same
        // file twice would fail by itself and hide what the injector does.
        for (int i = 0; i <= kCalls; ++i) folder.WriteFile("f" + std::to_string(i), "bytes");
        FaultInjectingFileSystem file_system;
        // Gives true when the operation worked, so the three kinds of result can be checked in one
        // way.
        const auto call = [&](int i) {
            const std::string name = ".\\F" + std::to_string(i);
            switch (c.operation) {
                case FileOperation::kExamine: return file_system.Examine(name).entry.has_value();
                case FileOperation::kCopy:
                    return file_system.Copy(name, ".\\BACKUPS\\F" + std::to_string(i)).ok();
                case FileOperation::kDelete: return file_system.Delete(name).ok();
            }
            return false;
        };
        ASSERT_TRUE(call(0));  // made before the failure is set: not counted towards it
        file_system.FailCall(c.operation, c.nth);
        for (int i = 1; i <= kCalls; ++i) {
            SCOPED_TRACE("call " + std::to_string(i));
            // With nth 3, calls 1, 2 and 4 work and only call 3 fails: the failure is used up once
            // and does not stay on.
            EXPECT_EQ(call(i), i != c.nth);
            // A failed call never reached the files.
            if (c.operation == FileOperation::kCopy) {
                EXPECT_EQ(folder.Exists("backups/F" + std::to_string(i)), i != c.nth);
            }
            if (c.operation == FileOperation::kDelete) {
                // The other way round from a copy: after a delete the file is still there only if
                // the call was the one made to fail.
                EXPECT_EQ(folder.Exists("f" + std::to_string(i)), i == c.nth);
            }
        }
        // Calls counts everything since the injector was made, five here: the call before FailCall
        // and the failed one are included.
        EXPECT_EQ(file_system.Calls(c.operation), kCalls + 1);
    }
}

TEST(FaultInjectingFileSystem, AFailedExamineReportsAPathThatCannotBeExamined) {
    TempWorkingFolder folder;
    folder.WriteFile("ventas.app", "bytes");
    FaultInjectingFileSystem file_system;
    file_system.FailCall(FileOperation::kExamine, 1);
    // The injected failure gives a path that exists but has no entry. It must not look like a
    // missing file, since a caller could then take the file for deleted.
    EXPECT_EQ(file_system.Examine(".\\VENTAS.APP"), (PathInfo{true, std::nullopt}));
    // The same path works at the next call, so the failure came from the injector and is used up.
    EXPECT_TRUE(file_system.Examine(".\\VENTAS.APP").entry.has_value());
}

TEST(FaultInjectingFileSystem, TearsTheNthCopyPartwayAndNothingTornIsLeft) {
    // bytes_written is the room the torn copy gets. At 799,999 the last byte finds none and the
    // copy fails; at 800,000 the file fits exactly, so no failure happens although one was asked
    // for.
    struct Case {
        const char* name;
        std::uint64_t bytes_written;
        bool ok;
    } const cases[] = {
        {"before the first byte", 0, false},
        {"after part of the first chunk", 1000, false},
        {"after several chunks", 700'000, false},
        {"one byte short of the whole file", 800'000 - 1, false},
        {"a source that fits is copied whole", 800'000, true},
    };
    const std::string bytes = RandomBytes(800'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("ventas.app", bytes);
        folder.WriteFile("backups/V.APP", "the version already there");
        FaultInjectingFileSystem file_system;
        // Counts from here on: the first copy below is left alone, and the second one, onto the
        // existing V.APP, is the one torn.
        file_system.FailCopyPartway(2, c.bytes_written);

        ASSERT_TRUE(file_system.Copy(".\\VENTAS.APP", ".\\BACKUPS\\FIRST.APP").ok());
        const Status status = file_system.Copy(".\\VENTAS.APP", ".\\BACKUPS\\V.APP");
        EXPECT_EQ(status.ok(), c.ok) << status.ToString();
        if (c.ok) {
            EXPECT_TRUE(folder.ReadFile("backups/V.APP") == bytes);
        } else {
            // The torn copy reports the same text as a full disk, so code tested with the injector
            // meets the error it would get from the system.
            EXPECT_EQ(status.message(), "cannot copy .\\VENTAS.APP to .\\BACKUPS\\V.APP: " +
                                            SystemErrorText(kDiskFullError));
            EXPECT_EQ(folder.ReadFile("backups/V.APP"), "the version already there");
        }
        // 25 is the length of "the version already there". The whole tree also shows that the
        // partly written temporary is gone and that the first copy stayed complete.
        EXPECT_EQ(folder.Tree(), "backups/FIRST.APP (800000)\nbackups/V.APP (" +
                                     std::to_string(c.ok ? bytes.size() : 25) +
                                     ")\nventas.app (800000)\n");
    }
}

}  // namespace
}  // namespace file_system_test
}  // namespace platform
