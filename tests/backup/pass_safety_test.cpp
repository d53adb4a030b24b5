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
#include "platform/fault_injecting_file_system.h"
#include "platform/operation_lock.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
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

// Another program holding the history's write lock from construction until Release.
class OtherProgramHoldsHistory {
public:
    explicit OtherProgramHoldsHistory(const std::filesystem::path& working_folder) {
        const std::string file = (working_folder / "backups/HISTORIAL_NUEVO.TPS").string();
        EXPECT_EQ(sqlite3_open(file.c_str(), &other_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherProgramHoldsHistory() { Release(); }
    OtherProgramHoldsHistory(const OtherProgramHoldsHistory&) = delete;
    OtherProgramHoldsHistory& operator=(const OtherProgramHoldsHistory&) = delete;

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
    OtherProgramHoldsHistory other(w.folder().path());
    const std::vector<WatchedRow> watched_before = w.Watched();

    const PassResult failed = RunUnattendedBackup(w.catalogue(), w.files());
    EXPECT_EQ(NotStoredPaths(failed), std::vector<std::string>{w.a});
    EXPECT_EQ(w.Watched(), watched_before);

    other.Release();
    EXPECT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
    EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "first", At())});
    EXPECT_EQ(w.Watched(), std::vector<WatchedRow>{Copied(w.a, "first", At())});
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
    OtherProgramHoldsHistory other(w.folder().path());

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
    OtherProgramHoldsHistory other(w.folder().path());

    EXPECT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
    EXPECT_EQ(w.BackupFolder(), ".arcavex.journal\n140705-0800-A.APP (5)\n");

    other.Release();
    EXPECT_TRUE(RunUnattendedBackup(w.catalogue(), w.files()).AllStored());
    EXPECT_EQ(w.History(), std::vector<HistoryRow>{RowOf(w.a, "older", older)});
    EXPECT_EQ(w.BackupFolder(), "140705-0800-A.APP (5)\n");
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
    folder().WriteFile("backups/.arcavex-4242-00ff.tmp", "torn");
    folder().WriteFile("backups/.arcavex-4242-0100.tmp", "torn too");
    folder().WriteFile("backups/.arcavex-77-0aaa.tmp", "someone else's");
    {
        platform::IntentJournal journal(kBackupFolder);
        ASSERT_TRUE(journal.Append({"temporaries", ".arcavex-4242-"}).ok());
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

struct FlushCase {
    const char* name;
    std::function<void(platform::FaultInjectingFileSystem&)> inject;
    bool in_place;  // the new bytes are under the version's name, and the file's row says so
};

TEST(PassSafety, AFailedFlushEitherFailsTheCopyOrIsReportedAsInPlace) {
    const FlushCase cases[] = {
        {"the temporary cannot be flushed: the old version stays",
         [](platform::FaultInjectingFileSystem& f) { f.FailCopyFlush(1); }, false},
        {"the folder cannot be flushed after the rename: in place, durability unknown",
         [](platform::FaultInjectingFileSystem& f) { f.FailFolderFlush(1); }, true},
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
        platform::FaultInjectingFileSystem faults(w.files());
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
    platform::FaultInjectingFileSystem faults(files());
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
    constexpr int kWatched = 30;  // more than the first reads of a scan bring in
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
