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

class BackupOneFileTest : public WorkingCatalogueTest {
protected:
    // Makes the watched file's row current, as a pass does before storing a version.
    void ReadWatchedRow() {
        catalogue::Archivos& archivos = catalogue().archivos();
        ASSERT_TRUE(archivos.Set().ok());
        ASSERT_TRUE(archivos.Next().ok());
    }
};

TEST_F(BackupOneFileTest, NewNameGetsAHistoryRowAndTheWatchedRowTheEntry) {
    const auto modified = Local(2014, 7, 5, 9, 30, 47);
    folder().WriteFile("proy/ventas.app", "contents", modified);
    const std::string path = CataloguePath("proy/VENTAS.APP");
    Watch(path);
    OpenAsMainWindow(20);
    ReadWatchedRow();

    EXPECT_EQ(BackupOneFile(catalogue(), files(), path, Entry(8, modified)),
              BackupOutcome::kCopied);

    EXPECT_EQ(BackupFolder(), "140705-0930-VENTAS.APP (8)\n");
    EXPECT_EQ(folder().ReadFile("backups/140705-0930-VENTAS.APP"), "contents");
    EXPECT_EQ(folder().Modified("backups/140705-0930-VENTAS.APP"), modified);
    EXPECT_EQ(History(), (std::vector<HistoryRow>{{path, ".\\BACKUPS\\140705-0930-VENTAS.APP", 8,
                                                   modified.date, Stored(modified)}}));
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{path, 8, modified.date, Stored(modified)}}));
    EXPECT_TRUE(messages().shown.empty());
}

TEST_F(BackupOneFileTest, SourceThatCannotBeCopiedChangesNothing) {
    const auto modified = Local(2014, 7, 5, 9, 30, 47);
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

TEST_F(BackupOneFileTest, SecondCopyWithinTheMinuteKeepsOneNameAndTheFirstRow) {
    const auto first = Local(2014, 7, 5, 9, 30, 10);
    const auto second = Local(2014, 7, 5, 9, 30, 50);
    const std::string path = CataloguePath("proy/VENTAS.APP");
    folder().WriteFile("proy/VENTAS.APP", "first", first);
    Watch(path);
    OpenAsMainWindow(20);
    RunBackupPass(catalogue(), files(), false);

    folder().WriteFile("proy/VENTAS.APP", "second, longer", second);
    RunBackupPass(catalogue(), files(), false);

    EXPECT_EQ(BackupFolder(), "140705-0930-VENTAS.APP (14)\n");
    EXPECT_EQ(folder().ReadFile("backups/140705-0930-VENTAS.APP"), "second, longer");
    EXPECT_EQ(folder().Modified("backups/140705-0930-VENTAS.APP"), second);
    EXPECT_EQ(History(), (std::vector<HistoryRow>{{path, ".\\BACKUPS\\140705-0930-VENTAS.APP", 5,
                                                   first.date, Stored(first)}}));
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{path, 14, second.date, Stored(second)}}));
}

TEST_F(BackupOneFileTest, FailedCopyLeavesTheVersionThereUntouched) {
    struct Case {
        const char* name;
        const char* file;  // below proy/, each case its own watched file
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
        RunBackupPass(catalogue(), files(), false);
        const std::string folder_before = BackupFolder();
        const std::vector<HistoryRow> history_before = History();
        const std::vector<WatchedRow> watched_before = Watched();

        // Changed within the same minute, so the failed copy aims at the version's own name.
        folder().WriteFile(source, "second version, much longer", Local(2014, 7, 5, 9, 30, 40));
        testing_support::FaultInjectingFileSystem faults;
        c.inject(faults);
        RunBackupPass(catalogue(), faults, false);

        EXPECT_EQ(faults.Calls(testing_support::FileOperation::kCopy), 1);
        EXPECT_EQ(BackupFolder(), folder_before);  // no temporary left behind
        EXPECT_EQ(folder().ReadFile(version), "first version");
        EXPECT_EQ(folder().Modified(version), first);
        EXPECT_EQ(History(), history_before);
        EXPECT_EQ(Watched(), watched_before);
    }
}

class BackupFolderNamedInAnyCase : public WorkingCatalogueTest {
protected:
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
    EXPECT_EQ(top_level, (std::vector<std::string>{"BaCkUpS", "proy"}));
    EXPECT_EQ(folder().ReadFile("BaCkUpS/140705-0930-VENTAS.APP"), "bytes");
    EXPECT_TRUE(folder().Exists("BaCkUpS/ARCHIVOS.TPS"));
    EXPECT_EQ(HistoryDestinos(), (std::vector<std::string>{".\\BACKUPS\\140705-0930-VENTAS.APP"}));
}

}  // namespace
}  // namespace backup
