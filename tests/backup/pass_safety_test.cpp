// What a pass does when real life overlaps it: a history that cannot be written, what a pass
// that died left in the backup folder, flushes that fail, a source that changes while it is
// copied, another operation holding the backup folder. Each case checks what the pass reports
// as well as what it leaves.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "platform/operation_lock.h"
#include "support/fault_injecting_file_system.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
#include "support/another_user.h"
#include "support/other_process_lock.h"
#include "support/test_files.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::HistoryRow;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogue;
using testing_support::WorkingCatalogueSetup;

std::string Version(const std::string& source_path, platform::LocalStamp modified) {
    return BuildVersionName(kBackupFolder, source_path, modified.date, modified.time);
}

// The history row a version of `bytes` taken at `modified` gets.
HistoryRow RowOf(const std::string& source_path, const std::string& bytes,
                 platform::LocalStamp modified) {
    return {source_path, Version(source_path, modified), static_cast<std::uint32_t>(bytes.size()),
            modified.date, Stored(modified)};
}

// The watched file's row once `bytes` taken at `modified` are stored.
WatchedRow Copied(const std::string& source_path, const std::string& bytes,
                  platform::LocalStamp modified) {
    return {source_path, static_cast<std::uint32_t>(bytes.size()), modified.date, Stored(modified)};
}

std::vector<std::string> NotStoredPaths(const PassResult& result) {
    std::vector<std::string> paths;
    for (const FileNotice& notice : result.not_stored) paths.push_back(notice.path);
    return paths;
}

// Another program holding the write lock of a catalogue file from construction until Release.
class OtherProgramHolds {
public:
    OtherProgramHolds(const std::filesystem::path& working_folder, const char* file_name) {
        const std::string file = (working_folder / "backups" / file_name).string();
        EXPECT_EQ(sqlite3_open(file.c_str(), &other_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherProgramHolds() { Release(); }
    OtherProgramHolds(const OtherProgramHolds&) = delete;
    OtherProgramHolds& operator=(const OtherProgramHolds&) = delete;

    void Release() {
        if (other_ == nullptr) return;
        sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other_);
        other_ = nullptr;
    }

private:
    sqlite3* other_ = nullptr;
};

// When the watched files were saved; a function, as the clock's zone is set up at run time.
platform::LocalStamp At() { return Local(2014, 7, 5, 9, 30, 47); }

// A working catalogue of its own, for each case of a table.
class Working : public WorkingCatalogue {
public:
    explicit Working(WorkingCatalogueSetup setup = {}) : WorkingCatalogue(setup) {}
    const std::string a = CataloguePath("proy/A.APP");
    const std::string b = CataloguePath("proy/B.APP");
};

class PassSafetyTest : public ::testing::Test, public Working {};

#ifndef _WIN32  // a full disk made with setrlimit's file size limit, which Windows lacks
TEST_F(PassSafetyTest, VersionsWhoseHistoryFailedAreReportedAndRecordedByTheNextPass) {
    folder().WriteFile("proy/a.app", "first", At());
    folder().WriteFile("proy/b.app", "second", At());
    Watch(a);
    Watch(b);
    OpenAsMainWindow(20);
    const std::vector<WatchedRow> watched_before = Watched();

    PassResult failed;
    {
        // The history's log cannot grow: its commit fails, while the small copies fit.
        const testing_support::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set());
        failed = RunBackupPass(catalogue(), files(), false);
    }
    EXPECT_EQ(NotStoredPaths(failed), (std::vector<std::string>{a, b}));
    for (const FileNotice& notice : failed.not_stored) {
        EXPECT_NE(notice.reason.find("history"), std::string::npos) << notice.reason;
    }
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Watched(), watched_before);
    // The journal stays, naming the two versions for the next operation.
    EXPECT_EQ(BackupFolder(), ".arcavex.journal\n140705-0930-A.APP (5)\n140705-0930-B.APP (6)\n");

    // Meanwhile B changed: its version of the failed pass is no longer what B lists as, and
    // only the journal can give it its row.
    const auto later = Local(2014, 7, 5, 10, 0, 0);
    folder().WriteFile("proy/b.app", "second, later", later);
    const PassResult next = RunBackupPass(catalogue(), files(), false);

    EXPECT_TRUE(next.AllStored());
    EXPECT_EQ(History(), (std::vector<HistoryRow>{RowOf(a, "first", At()), RowOf(b, "second", At()),
                                                  RowOf(b, "second, later", later)}));
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{Copied(a, "first", At()),
                                                  Copied(b, "second, later", later)}));
    EXPECT_EQ(BackupFolder(),
              "140705-0930-A.APP (5)\n140705-0930-B.APP (6)\n140705-1000-B.APP (13)\n");
}
#endif

#ifndef _WIN32  // a full disk made with setrlimit's file size limit, which Windows lacks
TEST_F(PassSafetyTest, AGroupWhoseVersionsCannotBeNotedIsDroppedAndEachFileReported) {
    folder().WriteFile("proy/a.app", "first", At());
    folder().WriteFile("proy/b.app", "second", At());
    Watch(a);
    Watch(b);
    OpenAsMainWindow(20);
    const std::vector<WatchedRow> watched_before = Watched();

    PassResult result;
    {
        // Room in the journal for the note of the folder of the temporaries, none for the
        // group's versions; the small copies fit.
        const testing_support::FileSizeLimit limit(120);
        ASSERT_TRUE(limit.set());
        result = RunBackupPass(catalogue(), files(), false);
    }
    EXPECT_EQ(NotStoredPaths(result), (std::vector<std::string>{a, b}));
    for (const FileNotice& notice : result.not_stored) {
        EXPECT_NE(notice.reason.find(".arcavex.journal"), std::string::npos) << notice.reason;
    }
    // Nothing named: no version, no temporary; the rows as they were.
    EXPECT_EQ(BackupFolder(), "");
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Watched(), watched_before);
}

TEST_F(PassSafetyTest, OnlyTheHistoryFailingToCommitLeavesTheWatchedFilesAsTheyWere) {
    for (int i = 0; i < 40; ++i) {
        const std::string name = "proy/f" + std::to_string(i) + ".app";
        folder().WriteFile(name, "first", At());
        Watch(CataloguePath(name));
    }
    OpenAsMainWindow(20);
    // Both logs' index files are made before the limit, as a window's first reads make them.
    archivos().Records();
    historial().Records();
    const std::vector<WatchedRow> watched_before = Watched();
    PassResult failed;
    {
        // The log of 40 new history rows and their keys cannot grow to its size, while the log
        // of the 40 watched files' rows, changed in place, could.
        const testing_support::FileSizeLimit limit(16000);
        ASSERT_TRUE(limit.set());
        failed = RunBackupPass(catalogue(), files(), false);
    }
    EXPECT_EQ(failed.not_stored.size(), 40u);
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Watched(), watched_before);
}
#endif

TEST(PassSafety, AHistoryLockedPastTheWaitLeavesTheWatchedFileToBeCopiedAgain) {
    Working w({.settings = {.lock_recovery = std::chrono::milliseconds(100)}});
    w.folder().WriteFile("proy/a.app", "first", At());
    w.Watch(w.a);
    {
        const catalogue::OpenSet create{&w.historial()};
        w.historial().Records();
    }
    // Another program holds the history's write lock for the whole pass.
    OtherProgramHolds other(w.folder().path(), "HISTORIAL_NUEVO.TPS");
    const std::vector<WatchedRow> watched_before = w.Watched();

    const PassResult failed = RunUnattendedBackup(w.catalogue(), w.files());
    EXPECT_EQ(NotStoredPaths(failed), std::vector<std::string>{w.a});
    EXPECT_EQ(w.Watched(), watched_before);

    other.Release();
    EXPECT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
    EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "first", At())});
    EXPECT_EQ(w.Watched(), std::vector<WatchedRow>{Copied(w.a, "first", At())});
}

TEST(PassSafety, WatchedFilesThatCannotBeWrittenLeaveEachFileNotRecordedToBeCopiedAgain) {
    struct Case {
        const char* name;
        bool window_open;  // ARCHIVOS open for writing before the other program locks it
        std::vector<std::string> titles;
    } const cases[] = {
        {"locked past the wait after the window opened them", true, {}},
        {"locked when the unattended pass opens them: read-only", false, {"Access Denied"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Working w({.window_open = c.window_open,
                   .settings = {.lock_recovery = std::chrono::milliseconds(100)}});
        w.folder().WriteFile("proy/a.app", "first", At());
        w.Watch(w.a);
        const std::vector<WatchedRow> watched_before = w.Watched();
        OtherProgramHolds other(w.folder().path(), "ARCHIVOS.TPS");

        const PassResult failed = c.window_open ? RunBackupPass(w.catalogue(), w.files(), false)
                                                : RunUnattendedBackup(w.catalogue(), w.files());
        ASSERT_EQ(NotStoredPaths(failed), std::vector<std::string>{w.a});
        EXPECT_NE(failed.not_stored[0].reason.find(
                      "with its history row, but its watched file's row could not be written"),
                  std::string::npos)
            << failed.not_stored[0].reason;
        EXPECT_EQ(w.messages().Titles(), c.titles);
        other.Release();
        EXPECT_EQ(w.Watched(), watched_before);
        EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "first", At())});

        const PassResult next = c.window_open ? RunBackupPass(w.catalogue(), w.files(), false)
                                              : RunUnattendedBackup(w.catalogue(), w.files());
        EXPECT_TRUE(next.AllStored());
        EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "first", At())});
        EXPECT_EQ(w.Watched(), std::vector<WatchedRow>{Copied(w.a, "first", At())});
    }
}

// The unattended pass prunes a file it could not record, against the state its watched file's
// row still holds: the version it just stored is the only one of what the file holds now, and
// is kept with its row, whatever the limit and however old the file's modification time.
TEST(PassSafety, TheUnattendedPassPrunesNoVersionItCouldNotRecord) {
    struct Case {
        const char* name;
        std::uint8_t limit;
        platform::LocalStamp changed;  // the new state's modification time
    } const cases[] = {
        {"a limit of one", 1, Local(2014, 7, 5, 10, 0, 0)},
        {"an older file copied over the watched one", 2, Local(2014, 7, 5, 9, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Working w({.settings = {.lock_recovery = std::chrono::milliseconds(100)}});
        w.StoreLimit(c.limit);
        w.folder().WriteFile("proy/a.app", "first", At());
        w.Watch(w.a);
        ASSERT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
        const auto second = Local(2014, 7, 5, 9, 45, 0);
        w.folder().WriteFile("proy/a.app", "second", second);
        ASSERT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
        w.folder().WriteFile("proy/a.app", "the day's work", c.changed);

        PassResult failed;
        {
            // Opened read-only after "Access Denied": the watched file's row keeps its state.
            OtherProgramHolds other(w.folder().path(), "ARCHIVOS.TPS");
            failed = RunUnattendedBackup(w.catalogue(), w.files());
        }
        ASSERT_EQ(NotStoredPaths(failed), std::vector<std::string>{w.a});
        const HistoryRow stored = RowOf(w.a, "the day's work", c.changed);
        const std::vector<HistoryRow> history = w.History();
        EXPECT_NE(std::find(history.begin(), history.end(), stored), history.end());
        const std::string listing = w.BackupFolder();
        EXPECT_NE(
            listing.find(stored.destino.substr(std::string_view(kBackupFolder).size()) + " (14)\n"),
            std::string::npos)
            << listing;
    }
}

TEST(PassSafety, WatchedFilesReadOnlyForTheUserLeaveEachFileNotRecorded) {
    Working w;
    w.folder().WriteFile("proy/a.app", "first", At());
    w.Watch(w.a);
    {
        const catalogue::OpenSet create{&w.historial(), &w.catalogue().config()};
        w.historial().Records();
        w.catalogue().config().Records();
    }
    testing_support::OpenToEveryUser(w.folder().path());
    testing_support::MakeReadOnly(w.folder().path() / "backups/ARCHIVOS.TPS");

    std::string why_not;
    const std::optional<std::string> seen = testing_support::AsAnotherUser(
        [&w] {
            const PassResult result = RunUnattendedBackup(w.catalogue(), w.files());
            std::string text;
            for (const std::string& title : w.messages().Titles()) text += title + "\n";
            for (const FileNotice& file : result.not_stored) {
                text += "not stored: " + file.path + ": " + file.reason + "\n";
            }
            return text;
        },
        why_not);
    if (!seen) GTEST_SKIP() << why_not;
    EXPECT_EQ(seen->substr(0, seen->find(", but")), "Access Denied\nnot stored: " + w.a +
                                                        ": copied to " + Version(w.a, At()) +
                                                        " with its history row")
        << *seen;
    EXPECT_EQ(w.Watched(), (std::vector<WatchedRow>{{w.a, 0, 0, 0}}));
    EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "first", At())});
}

// Records each message with whether the backup folder's lock was free when it was shown.
class LockWatchingSink final : public platform::MessageSink {
public:
    void Show(platform::MessageLevel, const std::string& title, const std::string&) override {
        const bool free = testing_support::WholeFileLockIsFree("backups/.arcavex.lock");
        shown.push_back(title + (free ? " (lock free)" : " (lock held)"));
    }
    std::vector<std::string> shown;
};

TEST(PassSafety, APassShowsItsNoticesOnlyOnceItHasLetGoOfTheBackupFolder) {
    Working w({.settings = {.lock_recovery = std::chrono::milliseconds(100)}});
    LockWatchingSink sink;
    w.base().errors.SetSink(sink);
    w.folder().WriteFile("proy/a.app", "first", At());
    w.Watch(w.a);
    {
        const catalogue::OpenSet create{&w.historial()};
        w.historial().Records();
    }
    // The history is held by another program: opening it and adding the row raise notices.
    OtherProgramHolds other(w.folder().path(), "HISTORIAL_NUEVO.TPS");

    RunUnattendedBackup(w.catalogue(), w.files());
    other.Release();

    ASSERT_FALSE(sink.shown.empty());
    for (const std::string& shown : sink.shown) {
        EXPECT_TRUE(shown.ends_with("(lock free)")) << shown;
    }
}

TEST(PassSafety, WhatADeadPassLeftAndCannotBeFinishedNowWaitsForTheNextOperation) {
    Working w({.settings = {.lock_recovery = std::chrono::milliseconds(100)}});
    // A's row is at its current state: the passes have nothing of their own to store.
    w.folder().WriteFile("proy/a.app", "first", At());
    w.Watch(w.a, Copied(w.a, "first", At()));
    // A pass that died named a version of an older state without recording it.
    const auto older = Local(2014, 7, 5, 8, 0, 0);
    w.folder().WriteFile("backups/" + Version(w.a, older).substr(10), "older", older);
    {
        const catalogue::OpenSet create{&w.historial()};
        w.historial().Records();
        platform::IntentJournal journal(kBackupFolder);
        ASSERT_TRUE(journal.Append({"versions", Version(w.a, older), w.a}).ok());
    }
    OtherProgramHolds other(w.folder().path(), "HISTORIAL_NUEVO.TPS");

    EXPECT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
    EXPECT_EQ(w.BackupFolder(), ".arcavex.journal\n140705-0800-A.APP (5)\n");

    other.Release();
    EXPECT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
    EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "older", older)});
    EXPECT_EQ(w.BackupFolder(), "140705-0800-A.APP (5)\n");
}

TEST(PassSafety, OfTheRecordsNamingOneVersionTheLastCounts) {
    const struct {
        const char* name;
        std::vector<platform::IntentJournal::Record> records;  // "A" stands for the version
        bool kept;
    } kCases[] = {
        {"named, then let go of: deleted", {{"versions", "A", "FILE"}, {"deletions", "A"}}, false},
        {"let go of, then named again: recorded",
         {{"deletions", "A"}, {"versions", "A", "FILE"}},
         true},
        {"named twice", {{"versions", "A", "FILE"}, {"versions", "A", "FILE"}}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Working w;
        const auto older = Local(2014, 7, 1, 8, 0, 0);
        const std::string version = Version(w.a, older);
        w.folder().WriteFile("backups/" + version.substr(10), "older", older);
        {
            const catalogue::OpenSet create{&w.historial()};
            w.historial().Records();
            platform::IntentJournal journal(kBackupFolder);
            for (platform::IntentJournal::Record record : c.records) {
                for (std::string& field : record) {
                    if (field == "A") field = version;
                    if (field == "FILE") field = w.a;
                }
                ASSERT_TRUE(journal.Append(record).ok());
            }
        }
        w.OpenAsMainWindow(20);
        EXPECT_TRUE(RunBackupPass(w.catalogue(), w.files(), false).AllStored());
        EXPECT_EQ(w.folder().Exists("backups/" + version.substr(10)), c.kept);
        EXPECT_EQ(w.History(), c.kept ? std::vector<HistoryRow>{RowOf(w.a, "older", older)}
                                      : std::vector<HistoryRow>{});
        EXPECT_EQ(w.BackupFolder(), c.kept ? version.substr(10) + " (5)\n" : "");
    }
}

TEST_F(PassSafetyTest, ARowThatCannotBeWrittenAmongSeveralKeepsTheJournalForItAlone) {
    const auto older = Local(2014, 7, 1, 8, 0, 0);
    const std::string c = CataloguePath("proy/C.APP");
    platform::IntentJournal::Record named{"versions"};
    for (const std::string& file : {a, b, c}) {
        folder().WriteFile("backups/" + Version(file, older).substr(10), "older", older);
        named.push_back(Version(file, older));
        named.push_back(file);
    }
    OpenAsMainWindow(20);
    ASSERT_TRUE(platform::IntentJournal(kBackupFolder).Append(named).ok());
    // The history refuses B's row alone, as a damaged or full one may refuse one row.
    sqlite3* other = nullptr;
    ASSERT_EQ(
        sqlite3_open((folder().path() / "backups/HISTORIAL_NUEVO.TPS").string().c_str(), &other),
        SQLITE_OK);
    const std::string refuse =
        "CREATE TRIGGER refuse_b BEFORE INSERT ON HISTORIAL WHEN "
        "NEW.DESTINO = '" +
        Version(b, older) + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(sqlite3_exec(other, refuse.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

    RunBackupPass(catalogue(), files(), false);

    EXPECT_EQ(History(),
              (std::vector<HistoryRow>{RowOf(a, "older", older), RowOf(c, "older", older)}));
    EXPECT_TRUE(folder().Exists("backups/.arcavex.journal"));

    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER refuse_b", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());
    EXPECT_EQ(History().size(), 3u);
    EXPECT_FALSE(folder().Exists("backups/.arcavex.journal"));
}

TEST_F(PassSafetyTest, AHistoryThatCannotBeReadLosesNoVersionToWhatADeadPruningLetGoOf) {
    const auto older = Local(2014, 7, 1, 8, 0, 0);
    const std::string version = Version(a, older);
    folder().WriteFile("backups/" + version.substr(10), "older", older);
    AddHistoryRow(RowOf(a, "older", older));  // the dead pruning's history did not commit
    ASSERT_TRUE(platform::IntentJournal(kBackupFolder).Append({"deletions", version}).ok());
    OpenAsMainWindow(20);
    // Another program makes the history unreadable to this one for a while.
    sqlite3* other = nullptr;
    ASSERT_EQ(
        sqlite3_open((folder().path() / "backups/HISTORIAL_NUEVO.TPS").string().c_str(), &other),
        SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "ALTER TABLE HISTORIAL RENAME TO ELSEWHERE", nullptr, nullptr, nullptr),
        SQLITE_OK);

    RunBackupPass(catalogue(), files(), false);

    EXPECT_TRUE(folder().Exists("backups/" + version.substr(10)));
    EXPECT_TRUE(folder().Exists("backups/.arcavex.journal"));
    ASSERT_EQ(
        sqlite3_exec(other, "ALTER TABLE ELSEWHERE RENAME TO HISTORIAL", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);
    // Read whole, the history names the version: it stays, and so does its row.
    RunBackupPass(catalogue(), files(), false);
    EXPECT_TRUE(folder().Exists("backups/" + version.substr(10)));
    EXPECT_EQ(History(), std::vector<HistoryRow>{RowOf(a, "older", older)});
    EXPECT_FALSE(folder().Exists("backups/.arcavex.journal"));
}

TEST_F(PassSafetyTest, ThePassFinishesWhatADeadPassLeft) {
    folder().WriteFile("proy/a.app", "first", At());
    Watch(a, {{}, 5, At().date, Stored(At())});  // unchanged since its last copy
    // A pass of process 4242 died after naming A's version, before recording it; after its
    // history let go of two pruned versions of B, one of which a later row names again, before
    // deleting them; and it left temporaries. Another program's temporaries stay alone.
    const std::string version = Version(a, At());
    folder().WriteFile("backups/" + version.substr(10), "first", At());
    const auto older = Local(2013, 1, 1, 8, 0, 0);
    const auto old = Local(2013, 2, 1, 8, 0, 0);
    folder().WriteFile("backups/" + Version(b, older).substr(10), "b older", older);
    folder().WriteFile("backups/" + Version(b, old).substr(10), "b old", old);
    AddHistoryRow(RowOf(b, "b old", old));
    const std::string dead = ".arcavex-4242-copy0badf00d-";
    folder().WriteFile("backups/" + dead + "00000000000000ff.tmp", "torn");
    folder().WriteFile("backups/" + dead + "0000000000000100.tmp", "torn too");
    folder().WriteFile("backups/.arcavex-77-0aaa.tmp", "someone else's");
    {
        // A record of the backup folder's temporaries as earlier journals have it: no folder.
        platform::IntentJournal journal(kBackupFolder);
        ASSERT_TRUE(journal.Append({"temporaries", dead}).ok());
        ASSERT_TRUE(
            journal.Append({"versions", version, a, ".\\BACKUPS\\..\\ARCHIVOS.TPS", a}).ok());
        ASSERT_TRUE(
            journal
                .Append({"deletions", Version(b, older), Version(b, old), ".\\BACKUPS\\config.tps"})
                .ok());
    }
    // The last record was torn as it was written.
    std::ofstream(folder().path() / "backups/.arcavex.journal", std::ios::app) << "3\n9:versions\n";
    OpenAsMainWindow(20);

    EXPECT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());

    EXPECT_EQ(History(),
              (std::vector<HistoryRow>{RowOf(b, "b old", old), RowOf(a, "first", At())}));
    EXPECT_EQ(BackupFolder(),
              ".arcavex-77-0aaa.tmp (14)\n130201-0800-B.APP (5)\n"
              "140705-0930-A.APP (5)\n");
    EXPECT_TRUE(folder().Exists("backups/config.tps"));
}

TEST_F(PassSafetyTest, AWatchedFilesTableWithDamagedPagesIsAnInvalidFileNeverAnEmptyOne) {
    for (int i = 0; i < 300; ++i) {
        const std::string name =
            "proy/a-rather-long-folder-name-for-many-pages/f" + std::to_string(i) + ".app";
        folder().WriteFile(name, "bytes");
        Watch(CataloguePath(name));
    }
    {
        // Every page after the first few loses its header, as a bad disk block would leave it.
        std::fstream table(folder().path() / "backups/ARCHIVOS.TPS",
                           std::ios::in | std::ios::out | std::ios::binary);
        table.seekg(0, std::ios::end);
        const std::streamoff size = table.tellg();
        ASSERT_GT(size, 16 * 4096);
        for (std::streamoff page = std::streamoff{8} * 4096; page < size; page += 4096) {
            table.seekp(page);
            table.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
        }
    }

    RunUnattendedBackup(catalogue(), files());

    const std::vector<std::string> titles = messages().Titles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Invalid File"), titles.end());
    EXPECT_FALSE(base().exit_statuses.empty());
}

TEST_F(PassSafetyTest, ASettingsTableWithADamagedPageIsAnInvalidFileNeverAMissingLimit) {
    folder().WriteFile("proy/a.app", "bytes");
    Watch(CataloguePath("proy/a.app"));
    StoreLimit(3);
    {
        // The settings row's page loses its header, as a bad disk block would leave it.
        std::fstream table(folder().path() / "backups/config.tps",
                           std::ios::in | std::ios::out | std::ios::binary);
        table.seekp(4096);
        table.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    }

    RunUnattendedBackup(catalogue(), files());

    const std::vector<std::string> titles = messages().Titles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "Invalid File");
    EXPECT_EQ(messages().shown.front().text.rfind("config has an invalid File structure.", 0), 0u)
        << messages().shown.front().text;
    EXPECT_FALSE(base().exit_statuses.empty());
}

struct FlushCase {
    const char* name;
    std::function<void(testing_support::FaultInjectingFileSystem&)> inject;
    bool in_place;  // the new bytes are under the version's name, and the file's row says so
};

TEST(PassSafety, AFailedFlushEitherFailsTheCopyOrIsReportedAsInPlace) {
    const FlushCase cases[] = {
        {"the temporary cannot be flushed: the old version stays",
         [](testing_support::FaultInjectingFileSystem& f) { f.FailCopyFlush(1); }, false},
        {"the folder cannot be flushed after the rename: in place, durability unknown",
         [](testing_support::FaultInjectingFileSystem& f) { f.FailFolderFlush(1); }, true},
    };
    for (const FlushCase& c : cases) {
        SCOPED_TRACE(c.name);
        Working w;
        const std::string version = Version(w.a, At());
        // A version of this very state is there with its row, holding other bytes (as an earlier
        // program could leave it): "Copia TODO" copies over it.
        w.folder().WriteFile("backups/" + version.substr(10), "old", At());
        w.AddHistoryRow(RowOf(w.a, "first", At()));
        w.folder().WriteFile("proy/a.app", "first", At());
        w.Watch(w.a);
        w.OpenAsMainWindow(20);
        const std::vector<WatchedRow> watched_before = w.Watched();
        testing_support::FaultInjectingFileSystem faults;
        c.inject(faults);

        const PassResult result = RunBackupPass(w.catalogue(), faults, true);

        EXPECT_EQ(w.folder().ReadFile("backups/" + version.substr(10)),
                  c.in_place ? "first" : "old");
        EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "first", At())});
        EXPECT_EQ(w.Watched(), c.in_place ? std::vector<WatchedRow>{Copied(w.a, "first", At())}
                                          : watched_before);
        EXPECT_EQ(NotStoredPaths(result),
                  c.in_place ? std::vector<std::string>{} : std::vector<std::string>{w.a});
        ASSERT_EQ(result.not_durable.size(), c.in_place ? 1u : 0u);
        if (c.in_place) {
            EXPECT_EQ(result.not_durable[0].path, w.a);
            EXPECT_NE(result.not_durable[0].reason.find("in place, durability unknown"),
                      std::string::npos);
        }
        EXPECT_EQ(w.BackupFolder(),
                  std::string("140705-0930-A.APP (") + (c.in_place ? "5" : "3") + ")\n");
    }
}

TEST_F(PassSafetyTest, ACopyTornByAFullDiskIsNamedWithItsReasonAndLeavesNothingBehind) {
    std::string big(std::size_t{256} * 1024, 'b');
    folder().WriteFile("proy/a.app", "first", At());
    folder().WriteFile("proy/b.app", big, At());
    Watch(a);
    Watch(b);
    OpenAsMainWindow(20);
    const std::vector<WatchedRow> watched_before = Watched();
    testing_support::FaultInjectingFileSystem faults;
    // B's copy finds the disk full after 64 KiB.
    faults.FailCopyPartway(2, std::uint64_t{64} * 1024);

    const PassResult result = RunBackupPass(catalogue(), faults, false);

    ASSERT_EQ(NotStoredPaths(result), std::vector<std::string>{b});
    EXPECT_NE(result.not_stored[0].reason.find(testing_support::FullDiskText()), std::string::npos)
        << result.not_stored[0].reason;
    EXPECT_EQ(History(), std::vector<HistoryRow>{RowOf(a, "first", At())});
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{Copied(a, "first", At()), watched_before[1]}));
    EXPECT_EQ(BackupFolder(), "140705-0930-A.APP (5)\n");
}

// A file system on which a watched file changes each time it is examined, the first
// `changes` times: as if the user saved it while the pass was looking.
class ChangingSource final : public platform::FileSystem {
public:
    ChangingSource(platform::FileSystem& real, std::function<void(int)> change, int changes)
        : real_(real), change_(std::move(change)), changes_(changes) {}
    void BeginOperation() override { real_.BeginOperation(); }
    platform::PathInfo Examine(std::string_view path) override {
        platform::PathInfo info = real_.Examine(path);
        if (examined_ < changes_ && path.find("PROY") != std::string_view::npos) {
            change_(++examined_);
        }
        return info;
    }
    bool Exists(std::string_view path) override { return real_.Exists(path); }
    std::unique_ptr<platform::CopyBatch> NewCopyBatch() override { return real_.NewCopyBatch(); }
    platform::Status Delete(std::string_view path) override { return real_.Delete(path); }
    void SetTemporaryNotice(TemporaryNotice notice) override {
        real_.SetTemporaryNotice(std::move(notice));
    }
    std::string TemporaryFolderOf(std::string_view to, platform::LinkAtTarget links) override {
        return real_.TemporaryFolderOf(to, links);
    }

private:
    platform::FileSystem& real_;
    std::function<void(int)> change_;
    int changes_;
    int examined_ = 0;
};

TEST(PassSafety, AFileChangedAsItIsCopiedIsCopiedAgainAsItListsThenOrGivenUp) {
    struct Case {
        const char* name;
        int changes;
        bool stored;
    } const cases[] = {
        {"saved once as it was listed: the next state is copied, under its own minute", 1, true},
        {"saved at every look but the last try's: the last try copies it", 2, true},
        {"saved at every look: given up, its row as it was", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Working w;
        w.folder().WriteFile("proy/a.app", "first", At());
        w.Watch(w.a);
        w.OpenAsMainWindow(20);
        const std::vector<WatchedRow> watched_before = w.Watched();
        auto save = [&w](int n) {
            w.folder().WriteFile("proy/a.app", "saved " + std::to_string(n),
                                 Local(2014, 7, 5, 10, n, 0));
        };
        ChangingSource changing(w.files(), save, c.changes);

        const PassResult result = RunBackupPass(w.catalogue(), changing, false);

        const auto last = Local(2014, 7, 5, 10, c.changes, 0);
        const std::string bytes = "saved " + std::to_string(c.changes);
        if (c.stored) {
            EXPECT_TRUE(result.AllStored());
            EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, bytes, last)});
            EXPECT_EQ(w.Watched(), std::vector<WatchedRow>{Copied(w.a, bytes, last)});
            EXPECT_EQ(w.BackupFolder(), Version(w.a, last).substr(10) + " (7)\n");
        } else {
            ASSERT_EQ(NotStoredPaths(result), std::vector<std::string>{w.a});
            EXPECT_NE(result.not_stored[0].reason.find("changed"), std::string::npos);
            EXPECT_TRUE(w.History().empty());
            EXPECT_EQ(w.Watched(), watched_before);
            EXPECT_EQ(w.BackupFolder(), "");
        }
    }
}

TEST_F(PassSafetyTest, APassWaitsForAnotherProcessOnTheFolderTellingAtEveryTryAndThenGoesOn) {
    folder().WriteFile("proy/a.app", "first", At());
    Watch(a);
    testing_support::OtherProcessLock other;
    ASSERT_TRUE(other.held());

    constexpr int kTriesBeforeRelease = 5;
    int waits = 0;
    int reports_after_the_wait = 0;
    bool wrote_while_waiting = false;
    const PassResult result = RunUnattendedBackup(catalogue(), files(), [&](const Progress& p) {
        if (!p.waiting_for_lock) {
            ++reports_after_the_wait;
            return;
        }
        // Nothing is written to the backup folder while the other process holds it.
        wrote_while_waiting = wrote_while_waiting || !BackupFolder().empty();
        if (++waits == kTriesBeforeRelease) other.Release();
    });

    EXPECT_EQ(waits, kTriesBeforeRelease);
    EXPECT_FALSE(wrote_while_waiting);
    EXPECT_GT(reports_after_the_wait, 0);
    EXPECT_TRUE(result.AllStored());
    EXPECT_EQ(History(), std::vector<HistoryRow>{RowOf(a, "first", At())});
}

TEST_F(PassSafetyTest, AnOperationWhoseWaitIsStoppedDoesNotRunAndNamesTheHolder) {
    folder().WriteFile("proy/a.app", "first", At());
    Watch(a);
    OpenAsMainWindow(20);
    testing_support::OtherProcessLock other;
    ASSERT_TRUE(other.held());
    std::vector<std::string> holders;
    const auto stop = [&holders](const Progress& p) {
        if (!p.waiting_for_lock) return;
        holders.emplace_back(p.lock_holder);
        p.StopWaiting();
    };

    const PassResult pass = RunBackupPass(catalogue(), files(), false, stop);
    const platform::Status pruning = PruneAllVersions(catalogue(), files(), stop);

    ASSERT_EQ(holders.size(), 2u);
    for (const std::string& holder : holders) {
        EXPECT_NE(holder.find("lock_holder_tool"), std::string::npos) << holder;
    }
    ASSERT_EQ(pass.unfinished.size(), 1u);
    EXPECT_EQ(pass.unfinished[0].kind, PassStop::Kind::kRefused);
    EXPECT_EQ(pass.unfinished[0].lock_holder, holders[0]);
    EXPECT_NE(pass.unfinished[0].reason.find(holders[0]), std::string::npos);
    EXPECT_EQ(pruning.kind(), platform::StatusKind::kBusy);
    EXPECT_NE(pruning.message().find("lock_holder_tool"), std::string::npos) << pruning.message();
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(BackupFolder(), "");
}

// Ways the lock file of the backup folder cannot be opened for writing while the folder is
// there: another program may then be writing it, and nothing may run.
struct BlockedLock {
    const char* name;
    bool needs_a_user_without_override;  // root opens a read-only file for writing all the same
    std::function<void(const std::filesystem::path& lock)> block;
};

TEST(PassSafety, AnOperationWhoseLockCannotBeOpenedForWritingTouchesNothingAndSaysWhy) {
    const std::vector<BlockedLock> blocks{
        {"a folder in its place", false,
         [](const std::filesystem::path& lock) { std::filesystem::create_directory(lock); }},
        {"a read-only file of another user", true,
         [](const std::filesystem::path& lock) {
             std::ofstream(lock).put('x');
             std::filesystem::permissions(lock, std::filesystem::perms::owner_read);
         }},
    };
    enum class Run { kUnattendedPass, kInteractivePass, kPruneAll, kBackupOneFile };
    for (const BlockedLock& blocked : blocks) {
        if (blocked.needs_a_user_without_override && testing_support::WritesReadOnlyFiles()) {
            continue;
        }
        for (const Run run :
             {Run::kUnattendedPass, Run::kInteractivePass, Run::kPruneAll, Run::kBackupOneFile}) {
            SCOPED_TRACE(std::string(blocked.name) + ", run " +
                         std::to_string(static_cast<int>(run)));
            Working w;
            w.folder().WriteFile("proy/a.app", "changed", At());
            const auto older = Local(2014, 7, 4, 9, 0, 0);
            w.folder().WriteFile("backups/140704-0900-A.APP", "older", older);
            w.Watch(w.a);
            w.AddHistoryRow(RowOf(w.a, "older", older));
            if (run != Run::kUnattendedPass) w.OpenAsMainWindow(1);
            blocked.block(w.folder().path() / "backups" / ".arcavex.lock");
            const std::string files_before = w.FilesBesideCatalogue();
            const bool config_before = w.folder().Exists("backups/config.tps");

            std::optional<std::string> reason;  // none where the call gives no reason
            switch (run) {
                case Run::kUnattendedPass:
                case Run::kInteractivePass: {
                    const PassResult result = run == Run::kUnattendedPass
                                                  ? RunUnattendedBackup(w.catalogue(), w.files())
                                                  : RunBackupPass(w.catalogue(), w.files(), true);
                    EXPECT_FALSE(result.AllStored());
                    EXPECT_TRUE(result.not_stored.empty());
                    ASSERT_EQ(result.unfinished.size(), 1u);
                    EXPECT_EQ(result.unfinished[0].kind, PassStop::Kind::kRefused);
                    reason = result.unfinished[0].reason;
                    break;
                }
                case Run::kPruneAll:
                    reason = PruneAllVersions(w.catalogue(), w.files()).message();
                    break;
                case Run::kBackupOneFile: {
                    ASSERT_TRUE(w.archivos().Set().ok());
                    ASSERT_TRUE(w.archivos().Next().ok());
                    EXPECT_EQ(BackupOneFile(w.catalogue(), w.files(), w.a,
                                            testing_support::Entry(7, At())),
                              BackupOutcome::kCopyFailed);
                    break;
                }
            }
            if (reason) {
                EXPECT_NE(reason->find(".arcavex.lock"), std::string::npos) << *reason;
                EXPECT_NE(reason->find("cannot be opened for writing"), std::string::npos)
                    << *reason;
            }
            // No version made or pruned, no catalogue file made (the settings row included).
            EXPECT_EQ(w.FilesBesideCatalogue(), files_before);
            EXPECT_EQ(w.folder().Exists("backups/config.tps"), config_before);
            EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "older", older)});
            EXPECT_EQ(w.Watched(), std::vector<WatchedRow>{WatchedRow{w.a}});
        }
    }
}

TEST_F(PassSafetyTest, AWalkOfTheWatchedFilesThatCannotReadOnIsReportedNotTakenForTheEnd) {
    // More than the walk's first page of rows and the reads of the scan that page takes.
    constexpr int kWatched = 200;
    for (int i = 0; i < kWatched; ++i) {
        const std::string name = "proy/f" + std::to_string(100 + i) + ".app";
        folder().WriteFile(name, "first", At());
        Watch(CataloguePath(name));
    }
    OpenAsMainWindow(20);
    // Once the walk has begun, another program makes the rest of the table unreadable to it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder().path() / "backups/ARCHIVOS.TPS").string().c_str(), &other),
              SQLITE_OK);
    bool moved = false;
    const PassResult result = RunBackupPass(catalogue(), files(), false, [&](const Progress& p) {
        if (p.files_done == 2 && !moved) {
            moved = sqlite3_exec(other, "ALTER TABLE ARCHIVOS RENAME TO ELSEWHERE", nullptr,
                                 nullptr, nullptr) == SQLITE_OK;
        }
    });
    ASSERT_TRUE(moved);
    ASSERT_EQ(
        sqlite3_exec(other, "ALTER TABLE ELSEWHERE RENAME TO ARCHIVOS", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);

    ASSERT_EQ(result.unfinished.size(), 1u);
    EXPECT_EQ(result.unfinished[0].kind, PassStop::Kind::kRowsUnreadable);
    EXPECT_NE(result.unfinished[0].reason.find("were not examined"), std::string::npos)
        << result.unfinished[0].reason;
    EXPECT_FALSE(result.AllStored());
    EXPECT_EQ(messages().Titles(), std::vector<std::string>{"File Read Error"});
    EXPECT_LT(History().size(), static_cast<std::size_t>(kWatched));
}

}  // namespace
}  // namespace backup
