// Storing one version: the history row of a new name, a second copy under a name that exists,
// a failed or torn copy that leaves the version there untouched, and names resolved ignoring
// letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "support/fault_injecting_file_system.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::Entry;
using testing_support::HistoryRow;
using testing_support::LastCopy;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogueTest;

// Stores versions either through BackupOneFile directly or through a whole RunBackupPass, then
// compares the folder, the history rows and the watched rows with what they should be.
class BackupOneFileTest : public WorkingCatalogueTest {
protected:
    // Makes the watched file's row current, as a pass does before storing a version.
    void ReadWatchedRow() {
        // Set() goes to the top and Next() reads the first row, so this picks the right file only
        // while the test watches a single one. BackupOneFile updates the row that is current here,
        // so it has to run before the call.
        catalogue::Archivos& archivos = catalogue().archivos();
        ASSERT_TRUE(archivos.Set().ok());
        ASSERT_TRUE(archivos.Next().ok());
    }
};

TEST_F(BackupOneFileTest, NewNameGetsAHistoryRowAndTheWatchedRowTheEntry) {
    const auto modified = Local(2014, 7, 5, 9, 30, 47);
    // The file is lower case on disk while the catalogue path is upper case, so the copy succeeds
    // only if the name is looked up ignoring case.
    folder().WriteFile("proy/ventas.app", "contents", modified);
    const std::string path = CataloguePath("proy/VENTAS.APP");
    Watch(path);
    OpenAsMainWindow(20);
    ReadWatchedRow();

    // The entry stands for what the directory listing said: 8 is the length of "contents". A
    // kCopied outcome has to go with a file, a history row and an updated watched row.
    EXPECT_EQ(BackupOneFile(catalogue(), files(), path, Entry(8, modified)),
              BackupOutcome::kCopied);

    EXPECT_EQ(BackupFolder(), "140705-0930-VENTAS.APP (8)\n");
    EXPECT_EQ(folder().ReadFile("backups/140705-0930-VENTAS.APP"), "contents");
    // The name goes down to the minute only, 0930 for 9:30:47; the seconds survive in the
    // version's modification time and in the rows.
    EXPECT_EQ(folder().Modified("backups/140705-0930-VENTAS.APP"), modified);
    EXPECT_EQ(History(), (std::vector<HistoryRow>{{path, ".\\BACKUPS\\140705-0930-VENTAS.APP", 8,
                                                   modified.date, Stored(modified)}}));
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{path, 8, modified.date, Stored(modified)}}));
    EXPECT_TRUE(messages().shown.empty());
}

TEST_F(BackupOneFileTest, SourceThatCannotBeCopiedChangesNothing) {
    const auto modified = Local(2014, 7, 5, 9, 30, 47);
    // GONE.APP is never written, so the copy has no source although the entry passed below claims
    // 8 bytes. The row starts with a last copy that is not zero, so an update or a reset would
    // both show.
    const std::string path = CataloguePath("proy/GONE.APP");
    Watch(path, LastCopy(3, Local(2014, 1, 1, 8, 0, 0)));
    const std::vector<WatchedRow> before = Watched();
    OpenAsMainWindow(20);
    ReadWatchedRow();

    EXPECT_EQ(BackupOneFile(catalogue(), files(), path, Entry(8, modified)),
              BackupOutcome::kCopyFailed);

    EXPECT_EQ(BackupFolder(), "");
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Watched(), before);
}

// Issue 18: a second state within one minute was copied over the first one's version, whose row
// kept the first state's size and time.
TEST_F(BackupOneFileTest, EachStateWithinOneMinuteKeepsItsOwnVersionAndRow) {
    const auto first = Local(2014, 7, 5, 9, 30, 10);
    const auto second = Local(2014, 7, 5, 9, 30, 50);
    const auto third = Local(2014, 7, 5, 9, 30, 55);
    const std::string path = CataloguePath("proy/VENTAS.APP");
    const std::string v1 = ".\\BACKUPS\\140705-0930-VENTAS.APP";
    const std::string v2 = ".\\BACKUPS\\140705-0930~2-VENTAS.APP";
    const std::string v3 = ".\\BACKUPS\\140705-0930~3-VENTAS.APP";
    folder().WriteFile("proy/VENTAS.APP", "first", first);
    Watch(path);
    // With a limit of 2 the first two states both stay, and the third pushes out the oldest.
    OpenAsMainWindow(2);
    RunBackupPass(catalogue(), files(), false);

    folder().WriteFile("proy/VENTAS.APP", "second, longer", second);
    RunBackupPass(catalogue(), files(), false);

    // The listing is sorted by bytes, and "-" comes before "~", so the minute's first version
    // stands ahead of ~2. The sizes are those of "first" (5) and "second, longer" (14).
    EXPECT_EQ(BackupFolder(), "140705-0930-VENTAS.APP (5)\n140705-0930~2-VENTAS.APP (14)\n");
    EXPECT_EQ(folder().ReadFile("backups/140705-0930-VENTAS.APP"), "first");
    EXPECT_EQ(folder().Modified("backups/140705-0930-VENTAS.APP"), first);
    EXPECT_EQ(folder().ReadFile("backups/140705-0930~2-VENTAS.APP"), "second, longer");
    EXPECT_EQ(folder().Modified("backups/140705-0930~2-VENTAS.APP"), second);
    EXPECT_EQ(History(), (std::vector<HistoryRow>{{path, v1, 5, first.date, Stored(first)},
                                                  {path, v2, 14, second.date, Stored(second)}}));
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{path, 14, second.date, Stored(second)}}));

    // The same size within the same minute is another state all the same; with a limit of 2 the
    // oldest of the minute goes, as any version does.
    folder().WriteFile("proy/VENTAS.APP", "third, longer!", third);
    // The third state has 14 bytes like the second and differs from it in time by 5 seconds only.
    // It becomes ~3: the minute's numbers go on rising although the first version leaves in this
    // same pass.
    RunBackupPass(catalogue(), files(), false);

    EXPECT_EQ(BackupFolder(), "140705-0930~2-VENTAS.APP (14)\n140705-0930~3-VENTAS.APP (14)\n");
    EXPECT_EQ(folder().ReadFile("backups/140705-0930~3-VENTAS.APP"), "third, longer!");
    EXPECT_EQ(History(), (std::vector<HistoryRow>{{path, v2, 14, second.date, Stored(second)},
                                                  {path, v3, 14, third.date, Stored(third)}}));
}

TEST_F(BackupOneFileTest, FailedCopyLeavesTheVersionThereUntouched) {
    struct Case {
        const char* name;
        const char* file;  // below proy/, each case its own watched file
        // A plain function pointer, so the lambdas below can capture nothing; each gets the file
        // system to prepare as its argument.
        void (*inject)(testing_support::FaultInjectingFileSystem&);
    } const cases[] = {
        {"copy refused", "A.APP",
         [](testing_support::FaultInjectingFileSystem& faults) {
             faults.FailCall(testing_support::FileOperation::kCopy, 1);
         }},
        {"disk full after four bytes", "B.APP",
         [](testing_support::FaultInjectingFileSystem& faults) { faults.FailCopyPartway(1, 4); }},
    };
    OpenAsMainWindow(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string("proy/") + c.file;
        const std::string version = std::string("backups/140705-0930-") + c.file;
        const auto first = Local(2014, 7, 5, 9, 30, 10);
        folder().WriteFile(source, "first version", first);
        Watch(CataloguePath(source));
        // The cases share one catalogue. In the second case this pass also stores the state of
        // A.APP whose copy failed in the first, so the snapshots below have to be taken after it,
        // and the failing pass then finds only B.APP changed.
        RunBackupPass(catalogue(), files(), false);
        const std::string folder_before = BackupFolder();
        const std::vector<HistoryRow> history_before = History();
        const std::vector<WatchedRow> watched_before = Watched();

        // Changed within the same minute, so the failed copy aims at the minute's next name.
        folder().WriteFile(source, "second version, much longer", Local(2014, 7, 5, 9, 30, 40));
        // Made anew for each case and only after the good pass, so copy number 1 is the one under
        // test.
        testing_support::FaultInjectingFileSystem faults;
        c.inject(faults);
        RunBackupPass(catalogue(), faults, false);

        // Exactly one call: a copy that fails this way is not tried again within the pass.
        EXPECT_EQ(faults.Calls(testing_support::FileOperation::kCopy), 1);
        EXPECT_EQ(BackupFolder(), folder_before);  // no temporary left behind
        EXPECT_EQ(folder().ReadFile(version), "first version");
        EXPECT_EQ(folder().Modified(version), first);
        EXPECT_EQ(History(), history_before);
        // The row still describes the first state, so the file goes on counting as changed and a
        // later pass can store it.
        EXPECT_EQ(Watched(), watched_before);
    }
}

class BackupFolderNamedInAnyCase : public WorkingCatalogueTest {
protected:
    // No backup folder is made beforehand, so the test can create it with its own mix of letter
    // case.
    BackupFolderNamedInAnyCase() : WorkingCatalogueTest({.backup_folder = false}) {}
};

TEST_F(BackupFolderNamedInAnyCase, VersionsAndCatalogueShareTheOneFolder) {
    const auto modified = Local(2014, 7, 5, 9, 30, 0);
    folder().WriteFile("proy/ventas.app", "bytes", modified);
    folder().MakeFolder("BaCkUpS");
    const std::string path = CataloguePath("proy/VENTAS.APP");
    Watch(path);
    OpenAsMainWindow(20);

    RunBackupPass(catalogue(), files(), false);

    std::vector<std::string> top_level;
    for (const auto& entry : std::filesystem::directory_iterator(folder().path())) {
        top_level.push_back(entry.path().filename().string());
    }
    std::sort(top_level.begin(), top_level.end());
    // On a file system that tells letter case apart, a second folder named "backups" or "BACKUPS"
    // would appear here as a third entry.
    EXPECT_EQ(top_level, (std::vector<std::string>{"BaCkUpS", "proy"}));
    EXPECT_EQ(folder().ReadFile("BaCkUpS/140705-0930-VENTAS.APP"), "bytes");
    EXPECT_TRUE(folder().Exists("BaCkUpS/ARCHIVOS.TPS"));
    EXPECT_EQ(HistoryDestinos(), (std::vector<std::string>{".\\BACKUPS\\140705-0930-VENTAS.APP"}));
}

}  // namespace
}  // namespace backup
