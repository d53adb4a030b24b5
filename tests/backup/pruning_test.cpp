// Pruning over real files: which versions go, what a missing or undeletable copy does, a new
// version older than the stored ones, every watched file at once, and history rows that name
// files outside the backup folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "support/fault_injecting_file_system.h"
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
    testing_support::FaultInjectingFileSystem faults;
    faults.FailCall(testing_support::FileOperation::kDelete, 1);

    PruneVersions(catalogue(), faults, path, 1);

    EXPECT_EQ(faults.Calls(testing_support::FileOperation::kDelete), 2);
    EXPECT_EQ(VersionsOf(path), (std::vector<std::string>{newest}));
    EXPECT_EQ(FilesAmong({oldest, middle, newest}), (std::vector<std::string>{oldest, newest}));
}

// The fault as it was measured: an older file copied over the watched one was pruned right
// after its copy, while ARCHIVOS recorded it as stored.
TEST_F(PruningTest, NewVersionOlderThanTheStoredOnesIsKeptAndTheOldestOtherGoes) {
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

    EXPECT_EQ(VersionsOf(path),
              (std::vector<std::string>{".\\BACKUPS\\140601-0800-A.APP", stored[1], stored[2]}));
    EXPECT_EQ(BackupFolder(),
              "140601-0800-A.APP (11)\n140702-0800-A.APP (7)\n"
              "140703-0800-A.APP (7)\n");
    EXPECT_EQ(folder().ReadFile("backups/140601-0800-A.APP"), "older bytes");
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{path, 11, older.date, Stored(older)}}));
}

TEST_F(PruningTest, VersionOfTheRecordedStateIsNeverPruned) {
    const std::string path = CataloguePath("proy/A.APP");
    const std::vector<platform::LocalStamp> stamps = {
        Local(2014, 1, 1, 8, 0, 0), Local(2014, 1, 2, 8, 0, 0), Local(2014, 1, 3, 8, 0, 0),
        Local(2014, 1, 4, 8, 0, 0)};
    struct Case {
        const char* name;
        int recorded;                       // the version whose state ARCHIVOS records; -1: none
        platform::ClockTime seconds_later;  // the row's time, later within the version's minute
        int limit;
        std::vector<std::size_t> kept;
    } const cases[] = {
        {"the oldest recorded: the next oldest go", 0, 0, 2, {0, 3}},
        {"the oldest recorded, limit 1: only it stays", 0, 0, 1, {0}},
        {"a middle one recorded", 1, 0, 2, {1, 3}},
        {"the newest recorded: as without it", 3, 0, 2, {2, 3}},
        {"no version recorded: the oldest go", -1, 0, 2, {2, 3}},
        {"changed again within the minute: its version of the minute stays", 0, 30, 1, {0}},
        {"within the limit nothing goes", 0, 0, 4, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        names.reserve(stamps.size());
        for (const platform::LocalStamp& stamp : stamps) names.push_back(AddVersion(path, stamp));
        testing_support::WatchedRow row{path};
        if (c.recorded >= 0) {
            const platform::LocalStamp& stamp = stamps[static_cast<std::size_t>(c.recorded)];
            row = {path, 7, stamp.date, platform::PackTime(stamp.time + c.seconds_later * 100)};
        }
        Watch(row);
        OpenAsMainWindow(static_cast<std::uint8_t>(c.limit));

        PruneAllVersions(catalogue(), files());

        std::vector<std::string> kept;
        for (const std::size_t k : c.kept) kept.push_back(names[k]);
        EXPECT_EQ(VersionsOf(path), kept);
        EXPECT_EQ(FilesAmong(names), kept);
        EXPECT_EQ(Watched(), (std::vector<WatchedRow>{row}));

        for (const std::string& name : names)
            std::filesystem::remove(folder().path() / FileOf(name));
        for (catalogue::TableManager* table :
             {static_cast<catalogue::TableManager*>(&archivos()),
              static_cast<catalogue::TableManager*>(&historial())}) {
            table->Set();
            while (!table->Eof()) {
                ASSERT_TRUE(table->Next().ok());
                ASSERT_TRUE(table->Delete().ok());
            }
        }
    }
}

// The recorded state's version may be named by a second row of its minute in another letter
// case (an older history wrote ".\backups\..." in lower case): that row names the same copy,
// and deleting it would delete the one copy of the state the file's row records.
TEST_F(PruningTest, ARowNamingTheRecordedVersionInLowerCaseKeepsItsCopy) {
    const std::string path = CataloguePath("proy/A.APP");
    const std::string old1 = AddVersion(path, Local(2013, 1, 1, 8, 0, 0));
    const std::string old2 = AddVersion(path, Local(2013, 1, 2, 8, 0, 0));
    const auto recorded = Local(2014, 7, 5, 9, 30, 40);
    const std::string version = AddVersion(path, recorded);
    const auto earlier = Local(2014, 7, 5, 9, 30, 10);
    std::string lower = ".\\backups\\" + platform::UpperCase(version.substr(10));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    AddHistoryRow({path, lower, 7, earlier.date, Stored(earlier)});
    Watch({path, 7, recorded.date, Stored(recorded)});
    OpenAsMainWindow(1);

    PruneAllVersions(catalogue(), files());

    EXPECT_EQ(VersionsOf(path), (std::vector<std::string>{version, lower}));  // sorted
    EXPECT_EQ(FilesAmong({old1, old2, version}), (std::vector<std::string>{version}));
}

// The older history may hold one file's rows under paths that differ in letter case or
// trailing blanks: they are that file's versions, counted and pruned together.
TEST_F(PruningTest, RowsOfOneKeyAreOneFilesVersions) {
    OpenAsMainWindow(20);
    const std::string path = "C:\\PROY\\A.APP";
    const std::vector<std::string> spellings = {path, "c:\\proy\\a.app", "C:\\Proy\\A.app  ", path};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        const auto stamp = Local(2014, 1, 1 + static_cast<int>(i), 8, 0, 0);
        names.push_back(BuildVersionName(kBackupFolder, path, stamp.date, stamp.time));
        folder().WriteFile(FileOf(names.back()), "version", stamp);
        AddHistoryRow({spellings[i], names.back(), 7, stamp.date, Stored(stamp)});
    }
    const std::string neighbour = AddVersion("C:\\PROY\\A.APPX", Local(2013, 1, 1, 8, 0, 0));

    PruneVersions(catalogue(), files(), path, 1);

    EXPECT_EQ(HistoryDestinos(), (std::vector<std::string>{names[3], neighbour}));
    EXPECT_EQ(FilesAmong(names), (std::vector<std::string>{names[3]}));
    EXPECT_EQ(FilesAmong({neighbour}), (std::vector<std::string>{neighbour}));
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

// Where a row naming another drive's folder leads. On POSIX a drive letter is a folder name
// like any other, so the file lies below the working folder; on Windows it is that drive
// itself, where no test writes (and no file name may hold a ":"): the row alone is there.
#ifdef _WIN32
constexpr const char* kOtherDriveFile = nullptr;
#else
constexpr const char* kOtherDriveFile = "work/C:/OTHER/130101-0800-X.APP";
#endif

TEST_F(PruningOutsideTheBackupFolder, DeletesTheRowButNeverTheFile) {
    struct Case {
        const char* name;
        std::string destino;
        const char* file;  // where that row's file lies, below the test's folder; nullptr when
                           // the row names a folder, or a place no test writes
        bool deleted;
    } const cases[] = {
        // Every file named like a version, so that only the test of the folder keeps it.
        {"another drive's folder", "C:\\OTHER\\130101-0800-X.APP", kOtherDriveFile, false},
        {"the folder above", "..\\130101-0800-X.APP", "130101-0800-x.app", false},
        {"the working folder", ".\\130101-0800-X.APP", "work/130101-0800-x.app", false},
        {"out of the backup folder again", ".\\BACKUPS\\..\\130101-0800-Y.APP",
         "work/130101-0800-y.app", false},
        {"a folder inside the backup folder", ".\\BACKUPS\\SUB\\130101-0800-Z.APP",
         "work/backups/sub/130101-0800-z.app", false},
        {"a folder named like it", ".\\BACKUPSX\\130101-0800-V.APP",
         "work/backupsx/130101-0800-v.app", false},
        {"a folder of the same length with another name", ".\\BACKUPZ\\130101-0800-V.APP",
         "work/backupz/130101-0800-v.app", false},
        {"a folder of that name below another one", "X\\BACKUPS\\130101-0800-V.APP",
         "work/x/backups/130101-0800-v.app", false},
        {"a full path", platform::UpperCase((folder().path() / "130101-0800-abs.app").string()),
         "130101-0800-abs.app", false},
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
        testing_support::FaultInjectingFileSystem counting;

        PruneVersions(catalogue(), counting, path, 1);

        EXPECT_EQ(VersionsOf(path), (std::vector<std::string>{newest}));
        // Not even asked to delete what lies elsewhere.
        EXPECT_EQ(counting.Calls(testing_support::FileOperation::kDelete), c.deleted ? 1 : 0);
        if (c.file) {
            EXPECT_EQ(folder().Exists(c.file), !c.deleted);
        }
        EXPECT_TRUE(folder().Exists("work/" + FileOf(newest)));
    }
}

// Whatever a row says, pruning deletes nothing but versions: not the catalogue's files or their
// journals, not the INI file, not a temporary of a copy, not a file of the user's.
TEST_F(PruningOutsideTheBackupFolder, NeverDeletesAFileThatIsNotAVersion) {
    struct Case {
        const char* destino;
        const char* file;  // below the working folder
        bool live;         // a file of the open catalogue, which the test must not write
    } const cases[] = {
        {".\\BACKUPS\\ARCHIVOS.TPS", "backups/ARCHIVOS.TPS", true},
        {".\\backups\\historial_nuevo.tps", "backups/HISTORIAL_NUEVO.TPS", true},
        {".\\BACKUPS\\CONFIG.TPS", "backups/config.tps", true},
        {".\\BACKUPS\\HISTORIAL.TPS", "backups/HISTORIAL.TPS", false},
        {".\\BACKUPS\\HISTORIAL.TPS-journal", "backups/HISTORIAL.TPS-journal", false},
        {".\\BACKUPS\\HISTORIAL.TPS-wal", "backups/HISTORIAL.TPS-wal", false},
        {".\\BACKUPS\\HISTORIAL.TPS-SHM", "backups/HISTORIAL.TPS-shm", false},
        {".\\BACKUPS\\ARCAVEX.INI", "backups/ARCAVEX.INI", false},
        {".\\ARCAVEX.INI", "ARCAVEX.INI", false},
        {".\\BACKUPS\\NOTAS.TXT", "backups/notas.txt", false},
        {".\\BACKUPS\\.arcavex-12-0123456789abcdef.tmp", "backups/.arcavex-12-0123456789abcdef.tmp",
         false},
        {".\\BACKUPS\\140705-0930", "backups/140705-0930", false},
    };
    OpenAsMainWindow(1);
    const std::string path = "C:\\PROY\\A.APP";
    const auto older = Local(2013, 1, 1, 8, 0, 0);
    for (const Case& c : cases) {
        if (!c.live) folder().WriteFile(std::string("work/") + c.file, "precious");
        AddHistoryRow({path, c.destino, 8, older.date, Stored(older)});
    }
    const auto newer = Local(2014, 1, 1, 8, 0, 0);
    const std::string newest = BuildVersionName(kBackupFolder, path, newer.date, newer.time);
    folder().WriteFile("work/" + FileOf(newest), "newest", newer);
    AddHistoryRow({path, newest, 6, newer.date, Stored(newer)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destino);
        ASSERT_TRUE(folder().Exists(std::string("work/") + c.file));
    }
    testing_support::FaultInjectingFileSystem counting;

    PruneVersions(catalogue(), counting, path, 1);

    EXPECT_EQ(VersionsOf(path), (std::vector<std::string>{newest}));
    EXPECT_EQ(counting.Calls(testing_support::FileOperation::kDelete), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destino);
        EXPECT_TRUE(folder().Exists(std::string("work/") + c.file));
        if (!c.live) {
            EXPECT_EQ(folder().ReadFile(std::string("work/") + c.file), "precious");
        }
    }
    // The catalogue is still whole: its limit and rows read back.
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{}));
    EXPECT_TRUE(messages().shown.empty());
}

}  // namespace
}  // namespace backup
