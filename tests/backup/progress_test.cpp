// What the long operations tell their caller as they go: every watched file counted against
// the number to examine, and the name of each file just before it is copied.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "restore/restore.h"
#include "support/clone_probe.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::HistoryRow;
using testing_support::LastCopy;
using testing_support::Local;
using testing_support::WorkingCatalogueTest;

// One report as a line: "done/total copying" or "done/total".
struct ProgressLog {
    std::vector<std::string> lines;
    ProgressCallback callback() {
        // The lambda keeps a pointer to this log, so the log must stay in place and outlive the
        // operation that reports to it.
        return [this](const Progress& progress) {
            std::string line = std::to_string(progress.files_done) + "/" +
                               std::to_string(progress.files_to_examine);
            // A report that names no file gets no trailing blank: with one file done of three it
            // is "1/3", and with a copy about to start "1/3 " and the path.
            if (!progress.copying.empty()) line += " " + std::string(progress.copying);
            lines.push_back(line);
        };
    }
};

// The tests here write and watch their files first, then open the catalogue, then run the
// operation and compare the collected lines in order, so a missing, extra or misplaced report
// fails.
class ProgressTest : public WorkingCatalogueTest {
protected:
    // Three watched files: the first changed, the second as it was at its last copy, the third
    // missing.
    void WatchThreeFiles() {
        const auto modified = Local(2014, 7, 5, 9, 30, 0);
        folder().WriteFile("a.app", "new bytes", modified);
        folder().WriteFile("b.app", "same", modified);
        Watch(CataloguePath("a.app"));
        // The size 4 is the length of "same" and the stamp is the file's own, so an ordinary pass
        // finds nothing to copy.
        Watch(CataloguePath("b.app"), LastCopy(4, modified));
        // No file of this name is written, which is what makes it missing.
        Watch(CataloguePath("gone.app"));
    }
};

TEST_F(ProgressTest, APassCountsEveryWatchedFileAndNamesEachCopyBeforeIt) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    RunBackupPass(catalogue(), files(), false, log.callback());
    // The count already includes the file being reported, so the first copy is announced at 1/3,
    // not 0/3. The unchanged and the missing file still move the count, without a name.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1/3 " + CataloguePath("a.app"), "2/3", "3/3"}));
    EXPECT_EQ(History().size(), 1u);
}

TEST_F(ProgressTest, CopyingEverythingNamesEveryFileThatCanBeCopied) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    RunBackupPass(catalogue(), files(), true, log.callback());
    // With the flag true the unchanged b.app is named too; gone.app has no source to copy and is
    // only counted.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1/3 " + CataloguePath("a.app"),
                                                   "2/3 " + CataloguePath("b.app"), "3/3"}));
}

// Each report as "done/total copying bytes_copied/bytes_to_copy".
struct BytesLog {
    std::vector<std::string> lines;
    ProgressCallback callback() {
        return [this](const Progress& progress) {
            // The blanks are written even when no file is named, so such a report shows two in a
            // row, as in "1/1  0/0".
            lines.push_back(std::to_string(progress.files_done) + "/" +
                            std::to_string(progress.files_to_examine) + " " +
                            std::string(progress.copying) + " " +
                            std::to_string(progress.bytes_copied) + "/" +
                            std::to_string(progress.bytes_to_copy));
        };
    }
};

// Two full steps and one byte more, so the copy passes the reporting step twice and does not end
// on it.
constexpr std::uint64_t kLongFileBytes = 2 * platform::kCopyProgressBytes + 1;

// The reports of a long file's copy: "prefix" and its bytes at each step.
std::vector<std::string> LongCopyReports(const std::string& prefix) {
    std::vector<std::string> reports;
    // With a step of S bytes the lines are S/(2S+1) and 2S/(2S+1). The last byte gets no report,
    // so none of them reaches the total.
    for (std::uint64_t step = 1; step <= 2; ++step) {
        reports.push_back(prefix + std::to_string(step * platform::kCopyProgressBytes) + "/" +
                          std::to_string(kLongFileBytes));
    }
    return reports;
}

TEST_F(ProgressTest, ALongCopyTellsItsBytesUnderItsFilesNameAndTheNextFileStartsAtNone) {
    if (testing_support::ClonesCopies()) GTEST_SKIP() << "copies here are clones, made in one step";
    const auto modified = Local(2014, 7, 5, 9, 30, 0);
    folder().WriteFile("big.app", std::string(kLongFileBytes, 'b'), modified);
    folder().WriteFile("small.app", "small", modified);
    Watch(CataloguePath("big.app"));
    Watch(CataloguePath("small.app"));
    OpenAsMainWindow(20);
    BytesLog log;
    RunBackupPass(catalogue(), files(), false, log.callback());
    const std::string big = "1/2 " + CataloguePath("big.app") + " ";
    // The report that names the file comes before its copy starts, when both byte figures are
    // still zero.
    std::vector<std::string> expected{big + "0/0"};
    for (const std::string& report : LongCopyReports(big)) expected.push_back(report);
    // Five bytes never reach a step, so this file has only its naming report; 0/0 shows that
    // nothing is carried over from big.app.
    expected.push_back("2/2 " + CataloguePath("small.app") + " 0/0");
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(History().size(), 2u);
}

TEST_F(ProgressTest, ALongCopyBackTellsItsBytesUnderItsFilesName) {
    if (testing_support::ClonesCopies()) GTEST_SKIP() << "copies here are clones, made in one step";
    const std::string bytes(kLongFileBytes, 'b');
    const auto modified = Local(2014, 7, 5, 9, 30, 0);
    folder().WriteFile("big.app", bytes, modified);
    const std::string path = CataloguePath("big.app");
    Watch(path);
    OpenAsMainWindow(20);
    // This pass stores the version that all three restores below copy back.
    RunBackupPass(catalogue(), files(), false);
    const HistoryRow version = History().at(0);
    // Restoring every file counts only the files already finished, so its one file is named at
    // 0/1, where a backup pass would say 1/1.
    const std::string one = "0/1 " + path + " ";
    std::vector<std::string> every_file{one + "0/0"};
    for (const std::string& report : LongCopyReports(one)) every_file.push_back(report);
    every_file.push_back("1/1  0/0");
    struct Case {
        const char* name;
        std::function<void(const ProgressCallback&)> restore;
        std::vector<std::string> expected;
    } const cases[] = {
        {"every file",
         [&](const ProgressCallback& progress) {
             restore::RestoreAllFiles(catalogue(), files(), progress);
         },
         every_file},
        {"the selected file",
         [&](const ProgressCallback& progress) {
             // Restoring a single version sends only the byte steps: neither the naming report
             // with 0/0 nor the closing 1/1.
             restore::RestoreVersion(catalogue(), files(), path, version.date, version.time,
                                     version.size, progress);
         },
         LongCopyReports(one)},
        {"the selected version",
         [&](const ProgressCallback& progress) {
             restore::RestoreSelectedVersion(
                 catalogue(), files(),
                 {version.destino, version.size, version.date, version.time, path}, progress);
         },
         LongCopyReports(one)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spoiled again for each case, so the content check below proves this restore and not the
        // one before it.
        folder().WriteFile("big.app", "overwritten");
        BytesLog log;
        c.restore(log.callback());
        EXPECT_EQ(log.lines, c.expected);
        // Compared inside EXPECT_TRUE so that a failure does not print two very long strings.
        EXPECT_TRUE(folder().ReadFile("big.app") == bytes);
    }
}

TEST_F(ProgressTest, PruningCountsEveryWatchedFile) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    PruneAllVersions(catalogue(), files(), log.callback());
    // Pruning copies nothing, so no report carries a name, and the missing file counts like the
    // others.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
}

TEST_F(ProgressTest, RestoringEveryFileNamesEachRowBeforeItsCopyAndEndsWithAllDone) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    restore::RestoreAllFiles(catalogue(), files(), log.callback());
    // No backup pass has run, so the history is empty, yet each row is named, even the missing
    // file's. The count is of rows finished before the named one, hence the separate 3/3 at the
    // end.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0/3 " + CataloguePath("a.app"),
                                                   "1/3 " + CataloguePath("b.app"),
                                                   "2/3 " + CataloguePath("gone.app"), "3/3"}));
}

TEST_F(ProgressTest, AnEmptyCallbackIsNoCallback) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    RunBackupPass(catalogue(), files(), false, {});
    // The one row, for a.app, shows that the pass did its copy with nobody to report to.
    EXPECT_EQ(History().size(), 1u);
}

}  // namespace
}  // namespace backup
