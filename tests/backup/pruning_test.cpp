// Pruning over real files: which versions go, what a missing or undeletable copy does, a new
// version older than the stored ones, every watched file at once, and history rows that name
// files outside the backup folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "platform/fault_injecting_file_system.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::HistoryRow;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogueTest;

class PruningTest : public WorkingCatalogueTest {
  protected:
    using WorkingCatalogueTest::WorkingCatalogueTest;

    // A version of `source_path` modified at `modified`: its file in the backup folder and its
    // history row. Returns its name (HIS:DESTINO).
    std::string AddVersion(const std::string& source_path, platform::LocalStamp modified) {
        std::string name =
            BuildVersionName(kBackupFolder, source_path, modified.date, modified.time);
        folder().WriteFile(FileOf(name), "version", modified);
        AddHistoryRow({source_path, name, 7, modified.date, Stored(modified)});
        return name;
    }

    // The file of a version, relative to the test's folder.
    static std::string FileOf(const std::string& name) {
        return "backups/" + name.substr(std::string_view(kBackupFolder).size());
    }

    // The names the history holds for `source_path`, sorted.
    std::vector<std::string> VersionsOf(const std::string& source_path) {
        std::vector<std::string> names;
        for (const HistoryRow& row : History()) {
            if (row.archivo == source_path) names.push_back(row.destino);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Those of `names` whose files are still in the backup folder.
    std::vector<std::string> FilesAmong(const std::vector<std::string>& names) const {
        std::vector<std::string> present;
        for (const std::string& name : names) {
            if (folder().Exists(FileOf(name))) present.push_back(name);
        }
        return present;
    }
};

TEST_F(PruningTest, KeepsTheNewestVersionsUpToTheLimit) {
    struct Case {
        const char* name;
        int versions;
        int limit;
        int deleted;  // the earliest ones
    } const cases[] = {
        {"23 versions, limit 20: the 3 earliest go", 23, 20, 3},
        {"limit 1 keeps only the newest", 4, 1, 3},
        {"as many as the limit: none goes", 5, 5, 0},
        {"fewer than the limit: none goes", 3, 5, 0},
    };
    OpenAsMainWindow(20);
    const std::string neighbour = "C:\\PROY\\A.APP2";
    const std::vector<std::string> neighbour_versions = {
        AddVersion(neighbour, Local(2012, 1, 1, 0, 0, 0)),
        AddVersion(neighbour, Local(2012, 1, 2, 0, 0, 0))};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "C:\\CASE" + std::to_string(&c - cases) + "\\A.APP";
        // Added out of time order, some on the same day: age is the source's date and time,
        // not the order the rows were added in.
        std::vector<std::string> by_age;
        for (int i = 0; i < c.versions; ++i) {
            const int v = (i * 7) % c.versions;  // 7 is prime to every count used
            by_age.push_back(AddVersion(path, Local(2014, 3, 1 + v / 2, 10 + v % 2, 0, 0)));
        }
        std::sort(by_age.begin(), by_age.end());  // names of one year sort by age

        PruneVersions(catalogue(), files(), path, c.limit);

        const std::vector<std::string> kept(by_age.begin() + c.deleted, by_age.end());
        EXPECT_EQ(VersionsOf(path), kept);
        EXPECT_EQ(FilesAmong(by_age), kept);
    }
    EXPECT_EQ(VersionsOf(neighbour), neighbour_versions);
    EXPECT_EQ(FilesAmong(neighbour_versions), neighbour_versions);
    EXPECT_TRUE(messages().shown.empty());
}

TEST_F(PruningTest, VersionWhoseCopyIsAlreadyGoneLosesItsRow) {
    OpenAsMainWindow(20);
    const std::string path = "C:\\PROY\\A.APP";
    const std::string oldest = AddVersion(path, Local(2014, 1, 1, 8, 0, 0));
    const std::string middle = AddVersion(path, Local(2014, 1, 2, 8, 0, 0));
    const std::string newest = AddVersion(path, Local(2014, 1, 3, 8, 0, 0));
    std::filesystem::remove(folder().path() / FileOf(oldest));

    PruneVersions(catalogue(), files(), path, 2);

    EXPECT_EQ(VersionsOf(path), (std::vector<std::string>{middle, newest}));
    EXPECT_EQ(FilesAmong({oldest, middle, newest}), (std::vector<std::string>{middle, newest}));
    EXPECT_TRUE(messages().shown.empty());
}

TEST_F(PruningTest, CopyThatCannotBeDeletedStillLosesItsRowAndPruningGoesOn) {
    OpenAsMainWindow(20);
    const std::string path = "C:\\PROY\\A.APP";
    const std::string oldest = AddVersion(path, Local(2014, 1, 1, 8, 0, 0));
    const std::string middle = AddVersion(path, Local(2014, 1, 2, 8, 0, 0));
    const std::string newest = AddVersion(path, Local(2014, 1, 3, 8, 0, 0));
    platform::FaultInjectingFileSystem faults(files());
    faults.FailCall(platform::FileOperation::kDelete, 1);

    PruneVersions(catalogue(), faults, path, 1);

    EXPECT_EQ(faults.Calls(platform::FileOperation::kDelete), 2);
    EXPECT_EQ(VersionsOf(path), (std::vector<std::string>{newest}));
    EXPECT_EQ(FilesAmong({oldest, middle, newest}), (std::vector<std::string>{oldest, newest}));
}

TEST_F(PruningTest, NewVersionOlderThanTheStoredOnesIsTheFirstToGo) {
    const std::string relative = "proy/a.app";
    const std::string path = CataloguePath("proy/A.APP");
    const std::vector<std::string> stored = {AddVersion(path, Local(2014, 7, 1, 8, 0, 0)),
                                             AddVersion(path, Local(2014, 7, 2, 8, 0, 0)),
                                             AddVersion(path, Local(2014, 7, 3, 8, 0, 0))};
    // An older file copied over the watched one.
    const auto older = Local(2014, 6, 1, 8, 0, 0);
    folder().WriteFile(relative, "older bytes", older);
    Watch(path, testing_support::LastCopy(7, Local(2014, 7, 3, 8, 0, 0)));
    OpenAsMainWindow(3);

    RunBackupPass(catalogue(), files(), false);

    EXPECT_EQ(VersionsOf(path), stored);
    EXPECT_EQ(BackupFolder(),
              "140701-0800-A.APP (7)\n140702-0800-A.APP (7)\n"
              "140703-0800-A.APP (7)\n");
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{path, 11, older.date, Stored(older)}}));
}

TEST_F(PruningTest, PruneAllVersionsPrunesEveryWatchedFileAndNoOtherPath) {
    const std::string present = CataloguePath("proy/A.APP");
    const std::string missing = CataloguePath("proy/GONE.APP");
    const std::string unwatched = CataloguePath("proy/OLD.APP");
    folder().WriteFile("proy/a.app", "here");
    Watch(present);
    // The catalogue may hold a path with leading blanks and in lower case; its versions are
    // stored under the left-justified, upper-cased form.
    Watch("  " + (folder().path() / "proy/gone.app").string());
    std::vector<std::string> newest;
    for (const std::string& path : {present, missing, unwatched}) {
        AddVersion(path, Local(2014, 1, 1, 8, 0, 0));
        AddVersion(path, Local(2014, 1, 2, 8, 0, 0));
        newest.push_back(AddVersion(path, Local(2014, 1, 3, 8, 0, 0)));
    }
    OpenAsMainWindow(1);

    PruneAllVersions(catalogue(), files());

    EXPECT_EQ(VersionsOf(present), (std::vector<std::string>{newest[0]}));
    EXPECT_EQ(VersionsOf(missing), (std::vector<std::string>{newest[1]}));
    EXPECT_EQ(VersionsOf(unwatched).size(), 3u);
    EXPECT_EQ(BackupFolder(),
              "140101-0800-OLD.APP (7)\n140102-0800-OLD.APP (7)\n"
              "140103-0800-A.APP (7)\n140103-0800-GONE.APP (7)\n"
              "140103-0800-OLD.APP (7)\n");
}

// A history that cannot be written (another program held its write lock too long, so it was
// opened for reading only) loses no copy: the row goes before its file, and a row that cannot
// be deleted stops the pruning with both in place.
class PruningReadOnlyHistory : public PruningTest {
protected:
  PruningReadOnlyHistory()
      : PruningTest({.settings = catalogue::ManagerSettings{std::chrono::milliseconds(50)}}) {}
};

TEST_F(PruningReadOnlyHistory, KeepsEveryRowAndCopy) {
    const std::string path = "C:\\PROY\\A.APP";
    const std::vector<std::string> versions = {AddVersion(path, Local(2014, 1, 1, 8, 0, 0)),
                                               AddVersion(path, Local(2014, 1, 2, 8, 0, 0)),
                                               AddVersion(path, Local(2014, 1, 3, 8, 0, 0))};
    // Another program, through a connection of its own.
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open("backups/HISTORIAL_NUEVO.TPS", &connection), SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> other(connection, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(other.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const catalogue::OpenSet tables{&catalogue().historial()};
    ASSERT_TRUE(catalogue().historial().read_only());

    PruneVersions(catalogue(), files(), path, 1);

    EXPECT_EQ(FilesAmong(versions), versions);
    EXPECT_EQ(VersionsOf(path), versions);
}

// A history may hold rows that name files anywhere (imported from an older history, edited by
// a tool). Pruning deletes such a row but only ever deletes a file directly inside the backup
// folder.
class PruningOutsideTheBackupFolder : public PruningTest {
protected:
    PruningOutsideTheBackupFolder() {
        // The working folder one level down, so that "..\" still lands inside the test's folder.
        folder().MakeFolder("work/backups");
        std::filesystem::current_path(folder().path() / "work");
    }
};

TEST_F(PruningOutsideTheBackupFolder, DeletesTheRowButNeverTheFile) {
    struct Case {
        const char* name;
        std::string destino;
        const char* file;  // where that row's file lies, below the test's folder; nullptr when
                           // the row names a folder
        bool deleted;
    } const cases[] = {
        {"another drive's folder", "C:\\OTHER\\X.APP", "work/C:/OTHER/X.APP", false},
        {"the folder above", "..\\X.APP", "x.app", false},
        {"the working folder", ".\\X.APP", "work/x.app", false},
        {"out of the backup folder again", ".\\BACKUPS\\..\\Y.APP", "work/y.app", false},
        {"a folder inside the backup folder", ".\\BACKUPS\\SUB\\Z.APP", "work/backups/sub/z.app",
         false},
        {"a folder named like it", ".\\BACKUPSX\\V.APP", "work/backupsx/v.app", false},
        {"a full path", platform::UpperCase((folder().path() / "abs.app").string()), "abs.app",
         false},
        {"the backup folder itself", ".\\BACKUPS\\", nullptr, false},
        {"dot", ".\\BACKUPS\\.", nullptr, false},
        {"dot dot", ".\\BACKUPS\\..", nullptr, false},
        {"a version", ".\\BACKUPS\\130101-0800-A.APP", "work/backups/130101-0800-A.APP", true},
        {"lower-case folder", ".\\backups\\130101-0800-B.APP", "work/backups/130101-0800-B.APP",
         true},
        {"forward slashes", "./BACKUPS/130101-0800-C.APP", "work/backups/130101-0800-C.APP", true},
        {"blanks around it", "  .\\BACKUPS\\130101-0800-D.APP  ", "work/backups/130101-0800-D.APP",
         true},
    };
    OpenAsMainWindow(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "C:\\CASE" + std::to_string(&c - cases) + "\\A.APP";
        if (c.file) folder().WriteFile(c.file, "precious");
        const auto older = Local(2013, 1, 1, 8, 0, 0);
        AddHistoryRow({path, c.destino, 8, older.date, Stored(older)});
        const auto newer = Local(2014, 1, 1, 8, 0, 0);
        const std::string newest = BuildVersionName(kBackupFolder, path, newer.date, newer.time);
        folder().WriteFile("work/" + FileOf(newest), "newest", newer);
        AddHistoryRow({path, newest, 6, newer.date, Stored(newer)});
        platform::FaultInjectingFileSystem counting(files());

        PruneVersions(catalogue(), counting, path, 1);

        EXPECT_EQ(VersionsOf(path), (std::vector<std::string>{newest}));
        // Not even asked to delete what lies elsewhere.
        EXPECT_EQ(counting.Calls(platform::FileOperation::kDelete), c.deleted ? 1 : 0);
        if (c.file) {
            EXPECT_EQ(folder().Exists(c.file), !c.deleted);
        }
        EXPECT_TRUE(folder().Exists("work/" + FileOf(newest)));
    }
}

}  // namespace
}  // namespace backup
