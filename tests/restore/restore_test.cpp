// Restores over real files in a temporary working folder: what comes back (bytes and
// modification time), what is skipped, what a failed or torn copy leaves behind, and how a
// restore meets the next backup pass and pruning.
#include "restore/restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "platform/operation_lock.h"
#include "restore/watched_files.h"
#include "support/fault_injecting_file_system.h"
#include "support/test_files.h"
#include "support/working_catalogue.h"

namespace restore {
namespace {

using platform::LocalStamp;
using testing_support::FaultInjectingFileSystem;
using testing_support::FileOperation;
using testing_support::HistoryRow;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogue;

// The files-list row of the watched file `path`, as the window would have loaded it.
std::optional<catalogue::FilesListRow> FilesRowOf(WorkingCatalogue& upkeep,
                                                  const std::string& path) {
    // The comparison is exact, letter case included, so callers pass the path just as
    // CataloguePath gave it. A path without a row gives no value, which is also how a restore is
    // told that nothing is selected.
    for (const WatchedRow& row : upkeep.Watched()) {
        if (row.archivo == path)
            return catalogue::FilesListRow{row.archivo, row.size, row.date, row.time};
    }
    return std::nullopt;
}

// The history-list row of the stored copy `destino`.
catalogue::HistoryListRow HistoryRowOf(WorkingCatalogue& upkeep, const std::string& destino) {
    for (const HistoryRow& row : upkeep.History()) {
        if (row.destino == destino) {
            return catalogue::HistoryListRow{row.destino, row.size, row.date, row.time,
                                             row.archivo};
        }
    }
    // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a
    // value. The test is marked as failed and goes on with an empty row.
    ADD_FAILURE() << "no history row names " << destino;
    return {};
}

// Shows two things for each way of restoring: the newest copy returns with its own modification
// time, and because of that time the next backup pass sees an unchanged file and stores nothing.
TEST(RestoreTest, RecreatesADeletedWorkingFileFromItsNewestCopyAndThePassLeavesItAlone) {
    struct Case {
        const char* name;
        std::function<void(WorkingCatalogue&, const std::string& path)> restore;
    } const cases[] = {
        {"the selected file",
         [](WorkingCatalogue& upkeep, const std::string& path) {
             RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));
         }},
        {"all files",
         [](WorkingCatalogue& upkeep, const std::string&) {
             RestoreAllFiles(upkeep.catalogue(), upkeep.files());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        // The copy's name takes the date and time down to the minute, so this state is stored as
        // 140706-1015-VENTAS.APP and its 3 seconds appear only in the rows and in the file's time.
        const LocalStamp newest = Local(2014, 7, 6, 10, 15, 3);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "first state", Local(2014, 7, 5, 9, 30, 47));
        AddWatchedFile(upkeep.catalogue(), path);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "the newest state", newest);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        // Makes sure the second pass stored the newer state before the working file is deleted.
        // Without that copy a failed restore below would say nothing about the restore itself.
        ASSERT_EQ(upkeep.folder().ReadFile("backups/140706-1015-VENTAS.APP"), "the newest state");
        std::filesystem::remove(upkeep.folder().path() / "PROY/VENTAS.APP");
        // Both lists are taken after the last pass and before the restore, so that the comparisons
        // below concern the restore alone.
        const std::vector<WatchedRow> watched = upkeep.Watched();
        const std::vector<HistoryRow> versions = upkeep.History();

        c.restore(upkeep, path);

        ASSERT_TRUE(upkeep.folder().Exists("PROY/VENTAS.APP"));
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "the newest state");
        EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), newest);
        // A restore changes neither the watched file's row nor the history here. There was no
        // working file left to write over, so no state had to be kept as a new version.
        EXPECT_EQ(upkeep.Watched(), watched);
        EXPECT_EQ(upkeep.History(), versions);

        // A fresh counting file system starts at zero, so the count covers this pass alone. Had
        // the restored file been given the time of the restore, the pass would take it for a
        // change and copy it again.
        FaultInjectingFileSystem counting;
        backup::RunBackupPass(upkeep.catalogue(), counting, false);
        EXPECT_EQ(counting.Calls(FileOperation::kCopy), 0);
        EXPECT_EQ(upkeep.Watched(), watched);
        EXPECT_EQ(upkeep.History(), versions);
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// One watched file of the walk: its row, its stored copy and working file before the walk
// (none when bytes are null), and what the working file holds after it.
struct WalkRow {
    const char* name;
    std::string relative;  // the working file below the working folder
    // The day and time in the watched file's row decide which stored version is looked for. The
    // two stamps further down belong to the files on disk and may differ from them.
    platform::DayNumber date;
    platform::StoredTime time;
    const char* stored_name;  // below backups/
    // When this is null no stored copy is written, and the name and stamp beside it go unused.
    const char* stored_bytes;
    LocalStamp stored_stamp;
    const char* working_bytes;
    LocalStamp working_stamp;
    const char* bytes_after;  // null: no file there afterwards
    LocalStamp stamp_after;
    RestoreOutcome outcome;
};

// Seven watched files go through one walk, each with a different fate, and the results are
// compared by position. One file that cannot be restored must neither stop the walk nor change
// what happens to the next one.
TEST(RestoreTest, RestoreAllFilesRestoresEveryFileItCanAndSaysWhatBecameOfTheOthers) {
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    const LocalStamp midnight = Local(2010, 1, 1, 0, 0, 0);
    // Folders named as many times as it takes to reach 999 characters with the file name.
    std::string deep_folder = "DEEP/";
    WorkingCatalogue upkeep{{.window_open = true}};
    // The full path is the working folder's prefix, the deep folder and the nine characters of the
    // file name with its slash. With a prefix of 40 characters the deep folder gets 999 - 40 - 9 =
    // 950.
    const std::size_t deep_length = 999 - upkeep.CataloguePath("").size() - 9;  // "/LONG.APP"
    while (deep_folder.size() < deep_length) deep_folder += "SUBFOLDER/";
    // The loop stops at or beyond the wanted length, so the surplus is cut off here. If the cut
    // falls just after a slash, the next line replaces that slash with a letter, which keeps the
    // length and avoids two slashes in a row.
    deep_folder.resize(deep_length);
    if (deep_folder.back() == '/') deep_folder.back() = 'X';
    const std::string long_path = deep_folder + "/LONG.APP";
    ASSERT_EQ(upkeep.CataloguePath(long_path).size(), 999u);

    const WalkRow rows[] = {
        {"a changed working file gets its last copy back", "PROY/VENTAS.APP", copied.date,
         Stored(copied), "140705-0930-VENTAS.APP", "as copied", copied, "edited since", edited,
         "as copied", copied, RestoreOutcome::kRestored},
        {"a file never copied (date 0, empty time) restores nothing",
         "PROY/NUEVO.APP",
         platform::kNoDate,
         platform::kEmptyTime,
         nullptr,
         nullptr,
         {},
         "never copied",
         edited,
         "never copied",
         edited,
         RestoreOutcome::kNothingStored},
        {"a stored copy deleted by hand is skipped",
         "PROY/BORRADO.DCT",
         copied.date,
         Stored(copied),
         nullptr,
         nullptr,
         {},
         "kept as it is",
         edited,
         "kept as it is",
         edited,
         RestoreOutcome::kNoStoredCopy},
        {"a path without a base name restores nothing", "SINCARPETA.APP", copied.date,
         Stored(copied), "140705-0930-SINCARPETA.APP", "stored", copied, "working", edited,
         "working", edited, RestoreOutcome::kNothingStored},
        {"a working folder that is gone is not created again",
         "GONE/PERDIDO.APP",
         copied.date,
         Stored(copied),
         "140705-0930-PERDIDO.APP",
         "stored",
         copied,
         nullptr,
         {},
         nullptr,
         {},
         RestoreOutcome::kNotRestored},
        {"a path of 999 characters restores nothing",
         long_path,
         copied.date,
         Stored(copied),
         "140705-0930-LONG.APP",
         "stored",
         copied,
         nullptr,
         {},
         nullptr,
         {},
         RestoreOutcome::kNotRestored},
        {"a working file deleted after its copy at midnight comes back",
         "PROY/MEDIANOCHE.DCT",
         midnight.date,
         Stored(midnight),
         "100101-0000-MEDIANOCHE.DCT",
         "from midnight",
         midnight,
         nullptr,
         {},
         "from midnight",
         midnight,
         RestoreOutcome::kRestored},
    };
    // The outer folder exists but the long chain below it does not, so the check for
    // DEEP/SUBFOLDER at the end can tell whether the restore created any folders.
    upkeep.folder().MakeFolder("DEEP");
    for (const WalkRow& row : rows) {
        // A path without a base name is watched as it is, relative and without a folder.
        const bool has_folder = row.relative.find('/') != std::string::npos;
        // The size is 11 in all the rows although the stored copies differ: "as copied" holds 9
        // bytes and still comes back. The size recorded in the row does not decide whether a copy
        // is used.
        upkeep.Watch({has_folder ? upkeep.CataloguePath(row.relative) : row.relative, 11, row.date,
                      row.time});
        if (row.stored_bytes != nullptr) {
            upkeep.folder().WriteFile(std::string("backups/") + row.stored_name, row.stored_bytes,
                                      row.stored_stamp);
        }
        if (row.working_bytes != nullptr) {
            upkeep.folder().WriteFile(row.relative, row.working_bytes, row.working_stamp);
        }
    }
    const std::vector<WatchedRow> watched = upkeep.Watched();
    // The listing leaves out PROY and DEEP, where working files are meant to change. What remains
    // shows anything added to or lost from the backups and the working folder's root.
    const std::string backups_before = upkeep.FilesBesideCatalogue({"PROY", "DEEP"});

    const RestoreResult result = RestoreAllFiles(upkeep.catalogue(), upkeep.files());

    // The refusal concerns the operation as a whole. It has to be fine even here, where several
    // single files fail, as those failures are reported in their own entries.
    ASSERT_TRUE(result.refusal.ok());
    ASSERT_EQ(result.files.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const WalkRow& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(result.files[i].outcome, row.outcome) << result.files[i].problem.ToString();
        // A file that was never copied is no problem, as there was nothing to bring back. A
        // missing copy and a failed restore each carry a problem that can be shown.
        EXPECT_EQ(result.files[i].problem.ok(), row.outcome == RestoreOutcome::kRestored ||
                                                    row.outcome == RestoreOutcome::kNothingStored);
        if (row.bytes_after == nullptr) {
            EXPECT_FALSE(upkeep.folder().Exists(row.relative));
            continue;
        }
        ASSERT_TRUE(upkeep.folder().Exists(row.relative));
        EXPECT_EQ(upkeep.folder().ReadFile(row.relative), row.bytes_after);
        EXPECT_EQ(upkeep.folder().Modified(row.relative), row.stamp_after);
    }
    // Neither the missing project folder nor the long chain of folders may be created as a side
    // effect of a restore that then fails.
    EXPECT_FALSE(upkeep.folder().Exists("GONE"));
    EXPECT_FALSE(upkeep.folder().Exists("DEEP/SUBFOLDER"));
    // The one working file written over had a state without a version: it is kept.
    const std::string kept = ".\\BACKUPS\\140801-1702-VENTAS.APP";
    // The name comes from the edited state's own time, 1 August 2014 at 17:02, and not from the
    // time of the restore. The other files add nothing: they restored nothing, or had no working
    // file to write over.
    EXPECT_EQ(result.files[0].kept_as, kept);
    // One line more than before, with the 12 bytes of "edited since". A leftover temporary or a
    // second kept copy in the listed folders would show up here as another line.
    EXPECT_EQ(upkeep.FilesBesideCatalogue({"PROY", "DEEP"}),
              backups_before + "backups/140801-1702-VENTAS.APP (12)\n");
    EXPECT_EQ(upkeep.folder().ReadFile("backups/140801-1702-VENTAS.APP"), "edited since");
    // The history was empty before the walk, so its single row is the one written for the kept
    // state. The copies that were restored were found without any history row.
    EXPECT_EQ(upkeep.History(), (std::vector<HistoryRow>{{upkeep.CataloguePath("PROY/VENTAS.APP"),
                                                          kept, 12, edited.date, Stored(edited)}}));
    EXPECT_EQ(upkeep.Watched(), watched);
    // Three entries count as not restored: the copy deleted by hand, the missing folder and the
    // long path. The two entries with nothing stored are not among them.
    EXPECT_EQ(result.NotRestored().size(), 3u);
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

// A working file and a copy that would fit it are both there, but no row watches the file. A
// restore works from the rows and does not search the backup folder for something to bring back.
TEST(RestoreTest, AnEmptyFilesListRestoresNothing) {
    WorkingCatalogue upkeep{{.window_open = true}};
    upkeep.folder().WriteFile("PROY/VENTAS.APP", "working", Local(2014, 8, 1, 17, 2, 9));
    upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "stored",
                              Local(2014, 7, 5, 9, 30, 47));
    const std::string before = upkeep.FilesBesideCatalogue();

    // An empty value stands for a window with no row selected.
    RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), std::nullopt);
    RestoreAllFiles(upkeep.catalogue(), upkeep.files());

    EXPECT_EQ(upkeep.FilesBesideCatalogue(), before);
    // The listing above shows names and sizes, so the contents are read as well.
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "working");
    EXPECT_TRUE(upkeep.Watched().empty());
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

TEST(RestoreTest, RestoreAllFilesGoesOnAfterATargetTheSystemRefuses) {
    // DOS.APP is a working file its owner made read-only: it is kept, and the walk goes on.
    WorkingCatalogue upkeep{{.window_open = true}};
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    // The refused file stands in the middle, so that the one after it shows whether the walk went
    // on.
    const char* const names[] = {"UNO.APP", "DOS.APP", "TRES.APP"};
    for (const char* name : names) {
        upkeep.Watch(
            {upkeep.CataloguePath(std::string("PROY/") + name), 6, copied.date, Stored(copied)});
        upkeep.folder().WriteFile(std::string("backups/140705-0930-") + name, "stored", copied);
        upkeep.folder().WriteFile(std::string("PROY/") + name, "edited", edited);
    }
    // Read-only for everyone: on Windows, the read-only attribute.
    std::filesystem::permissions(upkeep.folder().path() / "PROY/DOS.APP",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    FaultInjectingFileSystem counting;

    const RestoreResult result = RestoreAllFiles(upkeep.catalogue(), counting);

    // Each edited state is kept first, then the version copied back.
    EXPECT_EQ(counting.Calls(FileOperation::kCopy), 6);
    // The six copies are two for each file, with the refused one counted. A refusal of this kind
    // is not tried again, unlike a file in use, which would have raised the number.
    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_EQ(result.files[0].outcome, RestoreOutcome::kRestored);
    EXPECT_EQ(result.files[1].outcome, RestoreOutcome::kNotRestored);
    // A read-only target is reported differently from a file in use, for which the kind would be
    // kInUse. Waiting and trying again would not help here.
    EXPECT_EQ(result.files[1].problem.kind(), platform::StatusKind::kInvalidArgument);
    EXPECT_EQ(result.files[1].path, upkeep.CataloguePath("PROY/DOS.APP"));
    EXPECT_EQ(result.files[2].outcome, RestoreOutcome::kRestored);
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/UNO.APP"), "stored");
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/DOS.APP"), "edited");
    // The time has to stay along with the contents. A changed time alone would make the next pass
    // take the file for a new state.
    EXPECT_EQ(upkeep.folder().Modified("PROY/DOS.APP"), edited);
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/TRES.APP"), "stored");
    EXPECT_EQ(upkeep.folder().Modified("PROY/TRES.APP"), copied);
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

// The three restores, each over the watched file `path` whose version is `version`.
struct RestoreOperation {
    const char* name;
    // The three restores need different inputs, so the common signature carries both the path and
    // the version, and each entry leaves unused what it does not need.
    std::function<RestoreResult(WorkingCatalogue&, platform::FileSystem&, const std::string& path,
                                const std::string& version)>
        run;
};
// Tests that loop over this table hold each of the three ways of restoring to the same rules. A
// test that uses it has to provide a watched row for the path and a history row for the version.
const RestoreOperation kRestores[] = {
    {"the selected file",
     [](WorkingCatalogue& upkeep, platform::FileSystem& files, const std::string& path,
        const std::string&) {
         // The row is looked up when the operation runs, so it reflects whatever the test has set
         // up by then.
         return RestoreSelectedFile(upkeep.catalogue(), files, FilesRowOf(upkeep, path));
     }},
    {"all files", [](WorkingCatalogue& upkeep, platform::FileSystem& files, const std::string&,
                     const std::string&) { return RestoreAllFiles(upkeep.catalogue(), files); }},
    {"the selected version",
     [](WorkingCatalogue& upkeep, platform::FileSystem& files, const std::string&,
        const std::string& version) {
         return RestoreSelectedVersion(upkeep.catalogue(), files, HistoryRowOf(upkeep, version));
     }},
};

// The working state is kept first (copy 1), then the version copied back (copy 2): a failure of
// either leaves the working file as it was, and one of the first keeps it from being written.
TEST(RestoreTest, AFailedOrTornCopyLeavesTheWorkingFileExactlyAsItWas) {
    // The copy of July and the working state of August have different times, so the working state
    // has no version yet and must be kept before anything is written over it.
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    const std::string stored(1 << 20, 'S');  // large enough to be torn partway
    // 200 << 10 is 204800 bytes, the size expected in the listing below. Both files are longer
    // than the 65536 bytes after which a copy is torn, so a partial file really comes into being
    // in those cases.
    const std::string working(200 << 10, 'W');
    const std::string version = ".\\BACKUPS\\140705-0930-VENTAS.APP";
    // The number of copies tells how far the restore went. With 1, keeping the state failed and
    // the copy back was never begun. With 2, the state was kept and the copy back failed.
    struct Fault {
        const char* name;
        std::function<void(FaultInjectingFileSystem&)> arm;
        int copies;
        RestoreOutcome outcome;
    } const faults[] = {
        {"keeping the working state refused",
         [](FaultInjectingFileSystem& f) { f.FailCall(FileOperation::kCopy, 1); }, 1,
         RestoreOutcome::kKept},
        {"keeping the working state torn after 64 KiB",
         [](FaultInjectingFileSystem& f) { f.FailCopyPartway(1, std::uint64_t{64} * 1024); }, 1,
         RestoreOutcome::kKept},
        {"keeping the working state not flushed",
         [](FaultInjectingFileSystem& f) { f.FailCopyFlush(1); }, 1, RestoreOutcome::kKept},
        {"copy back refused",
         [](FaultInjectingFileSystem& f) { f.FailCall(FileOperation::kCopy, 2); }, 2,
         RestoreOutcome::kNotRestored},
        {"copy back torn after 64 KiB",
         [](FaultInjectingFileSystem& f) { f.FailCopyPartway(2, std::uint64_t{64} * 1024); }, 2,
         RestoreOutcome::kNotRestored},
    };
    for (const RestoreOperation& operation : kRestores) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(operation.name) + ", " + fault.name);
            WorkingCatalogue upkeep{{.window_open = true}};
            const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
            upkeep.Watch(
                {path, static_cast<std::uint32_t>(stored.size()), copied.date, Stored(copied)});
            upkeep.AddHistoryRow({path, version, static_cast<std::uint32_t>(stored.size()),
                                  copied.date, Stored(copied)});
            upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", stored, copied);
            upkeep.folder().WriteFile("PROY/VENTAS.APP", working, edited);
            // Nothing is left out of this listing, so a temporary beside the working file would be
            // seen as well as one among the backups.
            const std::string before = upkeep.FilesBesideCatalogue();
            const std::vector<HistoryRow> history_before = upkeep.History();
            FaultInjectingFileSystem faulty;
            // The faults count the calls of this object from its creation. It has to be armed
            // before the restore, and no other copy may run through it first.
            fault.arm(faulty);

            const RestoreResult result = operation.run(upkeep, faulty, path, version);

            EXPECT_EQ(faulty.Calls(FileOperation::kCopy), fault.copies);
            ASSERT_EQ(result.files.size(), 1u);
            EXPECT_EQ(result.files[0].outcome, fault.outcome);
            // The problem has to be set as well as the outcome, because the window can tell the
            // user what went wrong only from it.
            EXPECT_FALSE(result.files[0].problem.ok());
            EXPECT_FALSE(result.AllDone());
            EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), working);
            // Together with the bytes, the unchanged time shows that the working file was not
            // replaced and then put back.
            EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), edited);
            // No temporary is left beside the working file or anywhere else; a working state
            // kept before the copy back failed stays as a version with its row.
            if (fault.outcome == RestoreOutcome::kKept) {
                // Here the keeping itself failed, so there must be no partial copy, no history row
                // and no name in the result. A row without its complete copy would promise a
                // version that does not exist.
                EXPECT_EQ(upkeep.FilesBesideCatalogue(), before);
                EXPECT_EQ(upkeep.History(), history_before);
                EXPECT_TRUE(result.files[0].kept_as.empty());
            } else {
                // Here the first copy had succeeded. Its version is kept although the restore
                // failed, and the result names it, so the user can find it.
                EXPECT_EQ(result.files[0].kept_as, ".\\BACKUPS\\140801-1702-VENTAS.APP");
                EXPECT_EQ(upkeep.FilesBesideCatalogue(),
                          before + "backups/140801-1702-VENTAS.APP (204800)\n");
                // The row of the stored version added above, and the one written for the kept
                // state.
                EXPECT_EQ(upkeep.History().size(), 2u);
            }
            EXPECT_TRUE(upkeep.messages().shown.empty());
        }
    }
}

// Issue 18: a restore wrote over the day's work, which existed nowhere else. Each restore keeps
// it as a version with its row, and one "Restaurar Uno" of that row undoes the restore.
TEST(RestoreTest, EachRestoreKeepsTheStateItWritesOverAndOneRestoreOfItUndoesIt) {
    // Both times fall on the same day, so the two copies differ in the minute part of their names:
    // 0930 for the state of the backup and 1804 for the work done after it.
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp worked = Local(2014, 7, 5, 18, 4, 12);
    const std::string version = ".\\BACKUPS\\140705-0930-VENTAS.APP";
    const std::string kept = ".\\BACKUPS\\140705-1804-VENTAS.APP";
    for (const RestoreOperation& operation : kRestores) {
        SCOPED_TRACE(operation.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "as copied", copied);
        AddWatchedFile(upkeep.catalogue(), path);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "the day's work", worked);
        // Taken with the new work already on disk but not yet backed up, so the row still
        // describes the morning's copy.
        const std::vector<WatchedRow> watched = upkeep.Watched();

        const RestoreResult restored = operation.run(upkeep, upkeep.files(), path, version);

        ASSERT_EQ(restored.files.size(), 1u);
        EXPECT_EQ(restored.files[0].outcome, RestoreOutcome::kRestored);
        // The result has to name the version made from the overwritten state, since that name is
        // what the undo below uses to find its row.
        EXPECT_EQ(restored.files[0].kept_as, kept);
        EXPECT_TRUE(restored.AllDone());
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "as copied");
        EXPECT_EQ(upkeep.folder().ReadFile("backups/140705-1804-VENTAS.APP"), "the day's work");
        EXPECT_EQ(upkeep.folder().Modified("backups/140705-1804-VENTAS.APP"), worked);
        // The sizes are those of the two texts, 9 bytes for "as copied" and 14 for "the day's
        // work". The kept state gets a full row with its own time, just as if a pass had stored
        // it.
        EXPECT_EQ(upkeep.History(),
                  (std::vector<HistoryRow>{{path, version, 9, copied.date, Stored(copied)},
                                           {path, kept, 14, worked.date, Stored(worked)}}));
        // The watched file's row still names the copy of its last backup; nothing was pruned.
        EXPECT_EQ(upkeep.Watched(), watched);

        // The state written over has its version now, so the undo keeps nothing more.
        FaultInjectingFileSystem counting;
        // Restoring the kept version is the undo. The working file now holds "as copied", which
        // the first history row already records, so the one copy counted below is the copy back.
        const RestoreResult undone =
            RestoreSelectedVersion(upkeep.catalogue(), counting, HistoryRowOf(upkeep, kept));

        EXPECT_EQ(counting.Calls(FileOperation::kCopy), 1);
        ASSERT_EQ(undone.files.size(), 1u);
        EXPECT_EQ(undone.files[0].outcome, RestoreOutcome::kRestored);
        EXPECT_TRUE(undone.files[0].kept_as.empty());
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "the day's work");
        EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), worked);
        // Going forth and back leaves the two versions there were, so repeated undoing does not
        // fill the history.
        EXPECT_EQ(upkeep.History().size(), 2u);

        // The next pass finds that state stored and recorded: no second row for it.
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        EXPECT_EQ(upkeep.History().size(), 2u);
        // The pass does bring the watched file's row up to date. It now carries the 14 bytes and
        // the time of the day's work, whose version was written by the restore.
        EXPECT_EQ(upkeep.Watched(),
                  (std::vector<WatchedRow>{{path, 14, worked.date, Stored(worked)}}));
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// A working state that already has a version with the same contents must not be copied again. The
// version may be the newest one or an older one that only the history still names.
TEST(RestoreTest, AWorkingStateThatHasAVersionIsNotStoredAgain) {
    const LocalStamp first = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp second = Local(2014, 7, 6, 11, 0, 0);
    struct Case {
        const char* name;
        const char* working;  // the working file's state before the restore: "first", "second"
    } const cases[] = {
        {"the state of the watched file's row", "second"},
        {"the state of an older history row", "first"},
    };
    for (const RestoreOperation& operation : kRestores) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation.name) + ", " + c.name);
            WorkingCatalogue upkeep{{.window_open = true}};
            const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
            // The file is put under watch before it exists, and the first pass after it is written
            // stores it.
            AddWatchedFile(upkeep.catalogue(), path);
            upkeep.folder().WriteFile("PROY/VENTAS.APP", "first", first);
            backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
            upkeep.folder().WriteFile("PROY/VENTAS.APP", "second", second);
            backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
            // Made into a string because comparing two char pointers would compare addresses and
            // not text.
            const bool working_is_first = std::string(c.working) == "first";
            // The state is written with the time of its version as well as its bytes. With another
            // time it would count as a new state and be kept.
            upkeep.folder().WriteFile("PROY/VENTAS.APP", c.working,
                                      working_is_first ? first : second);
            const std::string before = upkeep.FilesBesideCatalogue({"PROY"});
            const std::vector<HistoryRow> history = upkeep.History();
            FaultInjectingFileSystem counting;

            // The newer version is restored in both cases. For "second" it is written over an
            // identical file, and the restore still makes its one copy.
            const RestoreResult result =
                operation.run(upkeep, counting, path, ".\\BACKUPS\\140706-1100-VENTAS.APP");

            // One copy is the copy back alone. A second would mean that a state already stored had
            // been kept again.
            EXPECT_EQ(counting.Calls(FileOperation::kCopy), 1);
            ASSERT_EQ(result.files.size(), 1u);
            EXPECT_EQ(result.files[0].outcome, RestoreOutcome::kRestored);
            EXPECT_TRUE(result.files[0].kept_as.empty());
            EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "second");
            // PROY is left out because the working file may grow from the 5 bytes of "first" to
            // the 6 of "second".
            EXPECT_EQ(upkeep.FilesBesideCatalogue({"PROY"}), before);
            EXPECT_EQ(upkeep.History(), history);
        }
    }
}

// A row saying the working state has a version is not enough: when the copy it names is gone,
// or holds other bytes (damaged, or a second file of the base name that an earlier program
// copied over it within the same minute), the working state is stored there again before the
// restore writes over it.
TEST(RestoreTest, AWorkingStateWhoseVersionsCopyIsGoneOrHoldsOtherBytesIsKeptFirst) {
    // The restore goes back to the first state while the working file holds the second, whose
    // recorded copy is then removed or replaced below.
    const LocalStamp first = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp second = Local(2014, 7, 6, 11, 0, 0);
    const std::string older = ".\\BACKUPS\\140705-0930-VENTAS.APP";
    const std::string recorded = ".\\BACKUPS\\140706-1100-VENTAS.APP";
    // No value means that the copy is gone, and a text means that a file of that name holds
    // something else.
    const std::optional<std::string> copies_there[] = {std::nullopt, "other bytes"};
    for (const std::optional<std::string>& copy_there : copies_there) {
        SCOPED_TRACE(copy_there.value_or("deleted by hand"));
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        AddWatchedFile(upkeep.catalogue(), path);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "first", first);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "second", second);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        const std::vector<HistoryRow> history = upkeep.History();
        // The copy is removed in both cases and written anew in one of them, so no trace of the
        // right contents remains among the backups.
        std::filesystem::remove(upkeep.folder().path() / "backups/140706-1100-VENTAS.APP");
        if (copy_there) {
            // The foreign copy is dated 11:00:30 and the recorded state 11:00:00. Both belong to
            // the minute in the name, so the name alone cannot show that the bytes are another
            // file's.
            upkeep.folder().WriteFile("backups/140706-1100-VENTAS.APP", *copy_there,
                                      Local(2014, 7, 6, 11, 0, 30));
        }

        const RestoreResult result =
            RestoreSelectedVersion(upkeep.catalogue(), upkeep.files(), HistoryRowOf(upkeep, older));

        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].outcome, RestoreOutcome::kRestored);
        // The state goes back under the name its row already gives, not under a numbered one, so
        // that the existing row is true again.
        EXPECT_EQ(result.files[0].kept_as, recorded);
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "first");
        // Checked first so that a missing copy is reported in plain words and the next case still
        // runs, without trying to read a file that is not there.
        if (!upkeep.folder().Exists("backups/140706-1100-VENTAS.APP")) {
            ADD_FAILURE() << "no version holds the working state";
            continue;
        }
        EXPECT_EQ(upkeep.folder().ReadFile("backups/140706-1100-VENTAS.APP"), "second");
        EXPECT_EQ(upkeep.folder().Modified("backups/140706-1100-VENTAS.APP"), second);
        // Its row describes it again: no second row for it.
        EXPECT_EQ(upkeep.History(), history);
    }
}

// A file another program holds for a moment is tried again; one it keeps is left alone and
// said to be in use.
TEST(RestoreTest, AFileInUseIsTriedAgainAndThenReportedInUse) {
    // The working file differs from its copy, so a smooth restore takes two copies: one to keep
    // the state and one to bring the version back. The tries that find the file in use come on top
    // of those.
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    struct Case {
        const char* name;
        // The numbers count copy calls over the whole restore, refused ones included. With 1 and 2
        // in use, call 3 keeps the state and call 4 brings the version back. With 2 to 5 in use,
        // call 1 keeps the state and four tries of the copy back fail, 5 in all. Each copy is thus
        // tried four times.
        std::vector<int> in_use;  // the copy calls that find the file in use
        int copies;
        RestoreOutcome outcome;
    } const cases[] = {
        {"in use at the first two tries of keeping it", {1, 2}, 4, RestoreOutcome::kRestored},
        {"in use at every try of keeping it", {1, 2, 3, 4}, 4, RestoreOutcome::kKept},
        {"in use at three tries of the copy back", {2, 3, 4}, 5, RestoreOutcome::kRestored},
        {"in use at every try of the copy back", {2, 3, 4, 5}, 5, RestoreOutcome::kNotRestored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        upkeep.Watch({path, 6, copied.date, Stored(copied)});
        upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "stored", copied);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "edited", edited);
        FaultInjectingFileSystem faulty;
        // Each listed call is refused as in use, and calls not listed go through to the real
        // files.
        for (const int call : c.in_use) faulty.FailCallInUse(FileOperation::kCopy, call);

        const RestoreResult result =
            RestoreSelectedFile(upkeep.catalogue(), faulty, FilesRowOf(upkeep, path));

        EXPECT_EQ(faulty.Calls(FileOperation::kCopy), c.copies);
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].outcome, c.outcome);
        const bool restored = c.outcome == RestoreOutcome::kRestored;
        // A file that becomes free within the tries leaves no problem behind. The kind kInUse
        // appears once the last try has failed, and it tells the user that trying later may work.
        EXPECT_EQ(result.files[0].problem.kind(),
                  restored ? platform::StatusKind::kOk : platform::StatusKind::kInUse);
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), restored ? "stored" : "edited");
    }
}

// Windows: a working file another program holds open without sharing, changed since its copy
// (its state cannot be read to be kept) or not (it cannot be replaced). POSIX has no such open.
TEST(RestoreTest, AWorkingFileAnotherProgramHoldsIsLeftAsItIsAndSaidToBeInUse) {
    // Unlike the test before it, this one uses a real open that refuses sharing instead of
    // simulated faults, and so checks the error the system itself gives.
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    struct Case {
        const char* name;
        bool changed;
        RestoreOutcome outcome;
    } const cases[] = {
        {"changed since its copy: its state cannot be kept", true, RestoreOutcome::kKept},
        {"as copied: it cannot be replaced", false, RestoreOutcome::kNotRestored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        upkeep.Watch({path, 6, copied.date, Stored(copied)});
        // The history records the copied state, so in the unchanged case the restore has a version
        // for it and goes on to the replacement, which is the step that fails there.
        upkeep.AddHistoryRow(
            {path, ".\\BACKUPS\\140705-0930-VENTAS.APP", 6, copied.date, Stored(copied)});
        upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "stored", copied);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", c.changed ? "edited" : "copied",
                                  c.changed ? edited : copied);
        const std::string before = upkeep.FilesBesideCatalogue();
        // Declared outside the block, so that the result outlives the open handle.
        RestoreResult result;
        {
            // The block ends the other program's hold before the checks. While it lasts, the
            // test's own reading of the working file would be refused too.
            const testing_support::UnsharedOpen other_program(upkeep.folder().path() /
                                                              "PROY/VENTAS.APP");
            // A skip leaves the whole test and not just this case, so on a system without such an
            // open neither case is checked.
            if (!other_program.held()) GTEST_SKIP() << "this system has no unshared open";
            result =
                RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));
        }

        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].outcome, c.outcome);
        EXPECT_EQ(result.files[0].problem.kind(), platform::StatusKind::kInUse)
            << result.files[0].problem.ToString();
        EXPECT_NE(result.files[0].problem.message().find("in use by another program"),
                  std::string::npos);
        // "stored", "edited" and "copied" are six bytes long each, so the listing with its sizes
        // could not reveal a replaced file. The contents have to be read.
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), c.changed ? "edited" : "copied");
        EXPECT_EQ(upkeep.FilesBesideCatalogue(), before);
    }
}

// The row chosen in the history names both the copy and the file it came from, and the restore
// works from that row alone. Nothing is watched and the history table is empty, as the last checks
// of each case show.
TEST(RestoreTest, RestoreSelectedVersionCopiesTheChosenCopyOverItsSource) {
    const LocalStamp older = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    struct Case {
        const char* name;
        const char* destino;
        // Makes the source path in the row lower case with two blanks before and three after it,
        // to go with a copy name spelled the same loose way.
        bool source_in_other_case_with_blanks;
        const char* relative;
        const char* bytes_after;  // null: no file there afterwards
        LocalStamp stamp_after;
        RestoreOutcome outcome;
    } const cases[] = {
        {"an older version replaces the working file", ".\\BACKUPS\\140705-0930-VENTAS.APP", false,
         "PROY/VENTAS.APP", "older version", older, RestoreOutcome::kRestored},
        {"paths in another letter case, with blanks around them, name the same files",
         "  .\\backups\\140705-0930-ventas.app  ", true, "PROY/VENTAS.APP", "older version", older,
         RestoreOutcome::kRestored},
        {"a stored copy that is gone restores nothing", ".\\BACKUPS\\140101-0000-VENTAS.APP", false,
         "PROY/VENTAS.APP", "working", edited, RestoreOutcome::kNoStoredCopy},
        {"a working folder that is gone is not created again",
         ".\\BACKUPS\\140705-0930-VENTAS.APP",
         false,
         "GONE/VENTAS.APP",
         nullptr,
         {},
         RestoreOutcome::kNotRestored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "older version", older);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "working", edited);
        std::string source = upkeep.CataloguePath(c.relative);
        if (c.source_in_other_case_with_blanks) {
            for (char& letter : source) letter = static_cast<char>(std::tolower(letter));
            source.insert(0, "  ").append("   ");
        }
        // Taken after both files are written. PROY is left out because the working file itself is
        // expected to change.
        const std::string backups_before = upkeep.FilesBesideCatalogue({"PROY"});

        // The row is built by hand and not read from the table. Its size of 13 is that of "older
        // version", and the same row data is used when the copy or the source folder does not
        // exist.
        const RestoreResult result = RestoreSelectedVersion(
            upkeep.catalogue(), upkeep.files(), {c.destino, 13, older.date, Stored(older), source});

        if (c.bytes_after == nullptr) {
            // The folder is checked and not the file in it, as a restore that created the folder
            // and then failed would already have done too much.
            EXPECT_FALSE(upkeep.folder().Exists("GONE"));
        } else {
            EXPECT_EQ(upkeep.folder().ReadFile(c.relative), c.bytes_after);
            EXPECT_EQ(upkeep.folder().Modified(c.relative), c.stamp_after);
        }
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].outcome, c.outcome) << result.files[0].problem.ToString();
        // The working state written over, of a file no row records, is kept first.
        if (c.outcome == RestoreOutcome::kRestored) {
            // The working state had no row and its own time, 1 August at 17:02, so it becomes a
            // version under that name before the older one replaces it.
            const std::string kept = ".\\BACKUPS\\140801-1702-VENTAS.APP";
            EXPECT_EQ(result.files[0].kept_as, kept);
            EXPECT_EQ(upkeep.FilesBesideCatalogue({"PROY"}),
                      backups_before + "backups/140801-1702-VENTAS.APP (7)\n");
            // The new row is expected with the source as CataloguePath gives it, also in the case
            // where the chosen row spelled it in lower case with blanks. A row under another
            // spelling would not match this comparison.
            EXPECT_EQ(upkeep.History(),
                      (std::vector<HistoryRow>{{upkeep.CataloguePath("PROY/VENTAS.APP"), kept, 7,
                                                edited.date, Stored(edited)}}));
        } else {
            // When nothing is restored nothing is kept either: no copy is added and no row
            // written, because the working file was in no danger of being written over.
            EXPECT_EQ(upkeep.FilesBesideCatalogue({"PROY"}), backups_before);
            EXPECT_TRUE(upkeep.History().empty());
        }
        EXPECT_TRUE(upkeep.Watched().empty());
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// Follows one older version through a restore, a backup pass with pruning, and a second restore.
// After the pass the watched file's row describes the oldest version, and pruning must not take
// away the copy that row depends on.
TEST(RestoreTest, AnOlderVersionRestoredThenBackedUpIsNamedByItsRowAndKeptByPruning) {
    const LocalStamp first = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp second = Local(2014, 7, 6, 11, 0, 0);
    const LocalStamp third = Local(2014, 7, 7, 12, 45, 30);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    const std::string a = ".\\BACKUPS\\140705-0930-VENTAS.APP";
    const std::string b = ".\\BACKUPS\\140706-1100-VENTAS.APP";
    const std::string c3 = ".\\BACKUPS\\140707-1245-VENTAS.APP";
    struct Case {
        const char* name;
        // The limit in force for the pass that follows the restore. The passes before it run with
        // 3, so each case starts from the same three versions.
        std::uint8_t limit_at_last_pass;
        std::vector<std::string> versions_after;
    } const cases[] = {
        {"within the limit the older version stays and restores again", 3, {a, b, c3}},
        // It is the oldest, but the watched file's row records its state: the oldest of the
        // others goes.
        {"a lowered limit keeps it and prunes the next oldest", 2, {a, c3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        // With room for three versions, the three passes below prune nothing.
        upkeep.catalogue().config().CON.TOPE = 3;
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        AddWatchedFile(upkeep.catalogue(), path);
        for (const auto& [bytes, stamp] :
             {std::pair{"first", first}, std::pair{"second", second}, std::pair{"third", third}}) {
            upkeep.folder().WriteFile("PROY/VENTAS.APP", bytes, stamp);
            backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        }
        // Lowered after the three passes, so the first pruning with the new limit happens once the
        // older version is back in place.
        upkeep.catalogue().config().CON.TOPE = c.limit_at_last_pass;

        // The working file holds the third state, which has its version, so this restore adds none
        // and the history still has three rows when the pass begins.
        RestoreSelectedVersion(upkeep.catalogue(), upkeep.files(), HistoryRowOf(upkeep, a));

        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "first");
        EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), first);
        // The watched file's row still names the newest copy.
        EXPECT_EQ(upkeep.Watched(),
                  (std::vector<WatchedRow>{{path, 5, third.date, Stored(third)}}));

        // The pass finds a file dated 5 July where its row says 7 July and moves the row to the
        // first state. That state is already in the history, so no row is added. With a limit of 2
        // one of the three must go: a is the oldest but is protected by the row, so b is pruned.
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);

        std::vector<std::string> versions;
        for (const HistoryRow& row : upkeep.History()) {
            versions.push_back(row.destino);
        }
        EXPECT_EQ(versions, c.versions_after);
        EXPECT_EQ(upkeep.Watched(),
                  (std::vector<WatchedRow>{{path, 5, first.date, Stored(first)}}));
        // A pruned version loses its file together with its row. In the case with three versions
        // left, the copy must still be there.
        EXPECT_EQ(upkeep.folder().Exists("backups/140706-1100-VENTAS.APP"),
                  c.versions_after.size() == 3);

        upkeep.folder().WriteFile("PROY/VENTAS.APP", "edited again", edited);
        // The selected file is now restored through a row that names the oldest version. Had
        // pruning removed that copy, this restore would have nothing to bring back.
        RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));

        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "first");
        EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), first);
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// The fault as it was measured: /P1/MAIN.APP and /P2/MAIN.APP both changed at 01:59, then a
// restore of P1 wrote P2's bytes over it. Each now finds its own version through its row.
TEST(RestoreTest, TwoFilesOfOneBaseNameInOneMinuteEachGetTheirOwnBytesBack) {
    // Both changes fall in the minute 01:59, ten seconds apart. The files also share their base
    // name, so the plain name 140705-0159-MAIN.APP would fit either, and just one of them can have
    // it.
    const LocalStamp p1_at = Local(2014, 7, 5, 1, 59, 10);
    const LocalStamp p2_at = Local(2014, 7, 5, 1, 59, 20);
    struct Case {
        const char* name;
        std::function<void(WorkingCatalogue&, const std::string& p1, const std::string& p2)>
            restore;
    } const cases[] = {
        {"the selected files",
         [](WorkingCatalogue& upkeep, const std::string& p1, const std::string& p2) {
             RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, p1));
             RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, p2));
         }},
        {"all files",
         [](WorkingCatalogue& upkeep, const std::string&, const std::string&) {
             RestoreAllFiles(upkeep.catalogue(), upkeep.files());
         }},
        {"each version chosen in the history",
         [](WorkingCatalogue& upkeep, const std::string&, const std::string&) {
             // The list is read once, before the first restore, and holds the versions stored by
             // the pass below. The restores keep the overwritten states as further versions while
             // the loop runs.
             for (const HistoryRow& row : upkeep.History()) {
                 RestoreSelectedVersion(upkeep.catalogue(), upkeep.files(),
                                        HistoryRowOf(upkeep, row.destino));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string p1 = upkeep.CataloguePath("P1/MAIN.APP");
        const std::string p2 = upkeep.CataloguePath("P2/MAIN.APP");
        upkeep.folder().WriteFile("P1/MAIN.APP", "P1's work", p1_at);
        upkeep.folder().WriteFile("P2/MAIN.APP", "P2's other work", p2_at);
        AddWatchedFile(upkeep.catalogue(), p1);
        AddWatchedFile(upkeep.catalogue(), p2);
        // A single pass stores both files, so the clash of names arises within one run.
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        // The two overwritten states share a minute and a base name as well, so keeping them meets
        // the same clash again.
        upkeep.folder().WriteFile("P1/MAIN.APP", "lost", Local(2014, 8, 1, 9, 0, 0));
        upkeep.folder().WriteFile("P2/MAIN.APP", "lost too", Local(2014, 8, 1, 9, 0, 0));

        c.restore(upkeep, p1, p2);

        // Bytes and times are compared for both files. The times differ by ten seconds, so an
        // exchange of the two versions would show in either of them.
        EXPECT_EQ(upkeep.folder().ReadFile("P1/MAIN.APP"), "P1's work");
        EXPECT_EQ(upkeep.folder().Modified("P1/MAIN.APP"), p1_at);
        EXPECT_EQ(upkeep.folder().ReadFile("P2/MAIN.APP"), "P2's other work");
        EXPECT_EQ(upkeep.folder().Modified("P2/MAIN.APP"), p2_at);
    }
}

// Two copies of one minute lie in the backup folder in all five cases, and what differs is the
// rows. The file's own history row decides first, and the name made from the minute is tried only
// without one, provided it does not belong to another file.
TEST(RestoreTest, FindsTheVersionThroughItsRowBeforeItsName) {
    const LocalStamp at = Local(2014, 7, 5, 1, 59, 10);
    // Thirty seconds after the copy's time but still within the minute. In one case the file's own
    // row accepts it, and in another it separates the file from a copy that is not its own.
    const LocalStamp later_in_minute = Local(2014, 7, 5, 1, 59, 40);
    const std::string first = ".\\BACKUPS\\140705-0159-MAIN.APP";
    const std::string numbered = ".\\BACKUPS\\140705-0159~2-MAIN.APP";
    struct Case {
        const char* name;
        const char* row_owner;  // "self", "other" or "" (no row) for the copy under `first`
        bool numbered_row;      // a row of this file names the numbered copy
        // The time the watched file's row gives for its last copy. It either equals the time of
        // the stored copies to the second or falls later in the same minute.
        LocalStamp recorded;    // the watched file's row
        const char* restored;   // what the working file holds afterwards
    } const cases[] = {
        {"its row names the numbered copy", "other", true, at, "numbered"},
        {"a row of the minute, the file changed again within it", "self", false, later_in_minute,
         "first"},
        {"no row: the minute's first name, as it was stored", "", false, at, "first"},
        {"no row of its own, and another file's names the first name: nothing", "other", false,
         later_in_minute, "working"},
        // Before names were numbered, a second file of the base name changed in the minute was
        // copied over the first one's version and got no row: the copy carries its time.
        {"no row of its own, another file's names the first name, but the copy carries this "
         "file's time to the second",
         "other", false, at, "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("P1/MAIN.APP");
        const std::string other = upkeep.CataloguePath("P2/MAIN.APP");
        upkeep.folder().WriteFile("P1/MAIN.APP", "working", Local(2014, 8, 1, 9, 0, 0));
        // Both copies carry the same time, so their contents are the sign of which one was chosen.
        upkeep.folder().WriteFile("backups/140705-0159-MAIN.APP", "first", at);
        upkeep.folder().WriteFile("backups/140705-0159~2-MAIN.APP", "numbered", at);
        if (std::string(c.row_owner) == "self") {
            upkeep.AddHistoryRow({path, first, 5, at.date, Stored(at)});
        } else if (std::string(c.row_owner) == "other") {
            upkeep.AddHistoryRow({other, first, 5, at.date, Stored(at)});
        }
        if (c.numbered_row) upkeep.AddHistoryRow({path, numbered, 8, at.date, Stored(at)});
        upkeep.Watch(path, testing_support::LastCopy(5, c.recorded));

        RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));

        // When another file's row names the first copy, the copy's own time settles it. Recorded
        // at 01:59:40 against a copy of 01:59:10 it restores nothing and "working" stays; recorded
        // at 01:59:10 it matches to the second and "first" comes back.
        EXPECT_EQ(upkeep.folder().ReadFile("P1/MAIN.APP"), c.restored);
    }
}

// POSIX only: making a symbolic link takes a privilege on Windows that tests do not have, and
// wine makes none (it answers that it did).
#ifndef _WIN32
// A working file kept as a symbolic link is restored into the file it points to, through a
// temporary in that file's folder; the link stays a link.
TEST(RestoreTest, RestoresThroughASymbolicLinkIntoTheFileItPointsTo) {
    // One time serves as the real file's time at the backup, and it has to be back on that file
    // after the restore.
    const LocalStamp at = Local(2014, 7, 5, 9, 30, 47);
    struct Case {
        const char* name;
        // Each pair is a link and the text it holds. A text beginning with @ stands for a path
        // inside the working folder, which is not known before the test runs.
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        std::string target;  // the file restored, below the working folder
    } const cases[] = {
        {"an absolute link to another folder",
         {{"PROY/VENTAS.APP", "@/REAL/ventas.app"}},
         "REAL/ventas.app"},
        {"a relative link", {{"PROY/VENTAS.APP", "../REAL/ventas.app"}}, "REAL/ventas.app"},
        {"a link to a link",
         {{"PROY/VENTAS.APP", "LINK2.APP"}, {"PROY/LINK2.APP", "@/REAL/ventas.app"}},
         "REAL/ventas.app"},
        {"a link to a file that is gone: the file is made again",
         {{"PROY/VENTAS.APP", "../REAL/gone.app"}},
         "REAL/gone.app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        upkeep.folder().WriteFile(c.target, "the real file's work", at);
        // Only links will lie in this folder, and creating a link does not create the folder for
        // it.
        upkeep.folder().MakeFolder("PROY");
        for (const auto& [link, to] : c.links) {
            // Cutting two characters turns "@/REAL/ventas.app" into "REAL/ventas.app", which is
            // then joined to the working folder. Other texts are stored as they stand, so
            // "../REAL/ventas.app" is resolved from the folder of the link.
            const std::string target =
                to.starts_with('@') ? (upkeep.folder().path() / to.substr(2)).string() : to;
            std::filesystem::create_symlink(target, upkeep.folder().path() / link);
        }
        AddWatchedFile(upkeep.catalogue(), path);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        if (c.target == "REAL/gone.app") {
            // The file was there for the backup and goes away now, which leaves a link pointing to
            // nothing. The restore has to follow the link all the same to learn where the file
            // belongs.
            std::filesystem::remove(upkeep.folder().path() / c.target);
        } else {
            upkeep.folder().WriteFile(c.target, "edited", Local(2014, 8, 1, 9, 0, 0));
        }

        RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));

        // is_symlink looks at the entry itself and does not follow it. A restore that moved its
        // finished copy over the link would leave a plain file here.
        EXPECT_TRUE(std::filesystem::is_symlink(upkeep.folder().path() / "PROY/VENTAS.APP"));
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(upkeep.folder().path() / link)) << link;
        }
        EXPECT_EQ(upkeep.folder().ReadFile(c.target), "the real file's work");
        // The time is read from the real file, so it must have been set there and not on the link.
        EXPECT_EQ(upkeep.folder().Modified(c.target), at);
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "the real file's work");
        // Nothing else was written: no temporary left, no plain file beside the link.
        std::vector<std::string> real;
        for (const auto& entry :
             std::filesystem::directory_iterator(upkeep.folder().path() / "REAL")) {
            real.push_back(entry.path().filename().string());
        }
        // The folder is read in no fixed order, so the names are sorted before they are compared.
        std::sort(real.begin(), real.end());
        // The cut of 5 characters removes "REAL/" and leaves the bare file name, the one entry
        // expected in that folder.
        EXPECT_EQ(real, (std::vector<std::string>{c.target.substr(5)}));
    }
}
#endif

// A restore needs the lock of the backup folder before it may write. If the lock cannot be had,
// the whole operation is refused with a reason, and no single file is tried.
TEST(RestoreTest, ARestoreWhoseLockCannotBeOpenedForWritingTouchesNothingAndSaysWhy) {
    const LocalStamp at = Local(2014, 7, 5, 9, 30, 47);
    WorkingCatalogue upkeep{{.window_open = true}};
    const std::string path = upkeep.CataloguePath("ventas.app");
    upkeep.folder().WriteFile("ventas.app", "stored", at);
    AddWatchedFile(upkeep.catalogue(), path);
    backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
    // The working file gets contents that exist nowhere else, so a restore that ran in spite of
    // the missing lock would be seen at once.
    upkeep.folder().WriteFile("ventas.app", "the user's work");
    // Another program may be writing the folder, and it cannot be kept out.
    const std::filesystem::path lock = upkeep.folder().path() / "backups/.arcavex.lock";
    // The lock file left by the pass is replaced by a folder of the same name. A folder cannot be
    // opened for writing as a file, whatever rights the user running the test has.
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    // The pass stored one version, and its name is read from the history because the file was
    // watched with its time taken as given above.
    const std::string destino = upkeep.History().at(0).destino;

    // The calls are wrapped so that each runs inside the loop, after the lock has been blocked.
    // They capture by reference and look their rows up when they are called.
    const std::vector<std::function<RestoreResult()>> restores{
        [&] { return RestoreAllFiles(upkeep.catalogue(), upkeep.files()); },
        [&] {
            return RestoreSelectedFile(upkeep.catalogue(), upkeep.files(),
                                       FilesRowOf(upkeep, path));
        },
        [&] {
            return RestoreSelectedVersion(upkeep.catalogue(), upkeep.files(),
                                          HistoryRowOf(upkeep, destino));
        },
    };
    for (std::size_t i = 0; i < restores.size(); ++i) {
        SCOPED_TRACE(i);
        const RestoreResult ran = restores[i]();
        EXPECT_FALSE(ran.refusal.ok());
        EXPECT_FALSE(ran.AllDone());
        // The list is empty although one file is watched. A refusal belongs to the operation, and
        // an entry here would say that the file had been tried.
        EXPECT_TRUE(ran.files.empty());
        // The message has to name the lock file, as that tells the user what stands in the way.
        EXPECT_NE(ran.refusal.message().find(".arcavex.lock"), std::string::npos)
            << ran.refusal.message();
        EXPECT_EQ(upkeep.folder().ReadFile("ventas.app"), "the user's work");
    }
}

// A restore that died may leave temporaries beside the working files, and the journal in the
// backup folder records the prefix of their names and their folder. The next restore removes what
// fits such a record, provided the folder is one in which a file of the catalogue lies.
TEST(RestoreTest, ARestoreRemovesTheTemporariesADeadRestoreNotedBesideWorkingFilesAndNoOthers) {
    WorkingCatalogue upkeep{{.window_open = true}};
    upkeep.folder().MakeFolder("proy");
    upkeep.folder().MakeFolder("elsewhere");
    // The watched file itself does not exist. Its path is enough to make "proy" a folder of the
    // catalogue.
    AddWatchedFile(upkeep.catalogue(), upkeep.CataloguePath("proy/ventas.app"));
    const std::string proy = (upkeep.folder().path() / "proy").string();
    const std::string dead = ".arcavex-4242-copy0badf00d-0123456789abcdef.tmp";
    // A folder no file of the catalogue lies in is never swept, whatever a journal says.
    upkeep.folder().WriteFile("elsewhere/" + dead, "x");
    {
        // The block destroys this journal object before the restore runs, so the restore meets the
        // records as a process that has ended would leave them.
        platform::IntentJournal journal(backup::kBackupFolder);
        // A record gives its kind, the start of the names and the folder. The second one has the
        // same prefix with the other folder, so the folder alone makes the difference between
        // them.
        ASSERT_TRUE(journal.Append({"temporaries", ".arcavex-4242-copy0badf00d-", proy}).ok());
        ASSERT_TRUE(journal
                        .Append({"temporaries", ".arcavex-4242-copy0badf00d-",
                                 (upkeep.folder().path() / "elsewhere").string()})
                        .ok());
    }
    // The first name alone begins with the recorded prefix. The second shares the process number
    // but lacks the copy part, the third has another number, and the last merely ends in .tmp.
    const std::vector<std::string> left{
        // the dead restore's
        ".arcavex-4242-copy0badf00d-0123456789abcdef.tmp",
        // that process's INI rewrite, not a copy's
        ".arcavex-4242-0123456789abcdef.tmp",
        // another process's copy
        ".arcavex-77-copy12345678-0123456789abcdef.tmp",
        // the user's
        "notes.tmp",
    };
    for (const std::string& name : left) upkeep.folder().WriteFile("proy/" + name, "x");

    // The watched file has never been copied, which counts as done, so the result is complete
    // while the removal of temporaries still takes place.
    EXPECT_TRUE(RestoreAllFiles(upkeep.catalogue(), upkeep.files()).AllDone());

    for (std::size_t i = 0; i < left.size(); ++i) {
        // Index 0 is the dead restore's temporary, the one that must be gone.
        EXPECT_EQ(upkeep.folder().Exists("proy/" + left[i]), i != 0) << left[i];
    }
    EXPECT_TRUE(upkeep.folder().Exists("elsewhere/" + dead));
    // The journal goes away once its records have been dealt with, even though the temporary in
    // the folder outside the catalogue was left where it is.
    EXPECT_FALSE(upkeep.folder().Exists("backups/.arcavex.journal"));
}

}  // namespace
}  // namespace restore
