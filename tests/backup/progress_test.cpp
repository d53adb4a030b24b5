// What the long operations tell their caller as they go: every watched file counted against
// the number to examine, and the name of each file just before it is copied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/backup.h"
#include "restore/restore.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::LastCopy;
using testing_support::Local;
using testing_support::WorkingCatalogueTest;

// One report as a line: "done/total copying" or "done/total".
struct ProgressLog {
    std::vector<std::string> lines;
    ProgressCallback callback() {
        return [this](const Progress& progress) {
            std::string line =
                std::to_string(progress.files_done) + "/" + std::to_string(progress.files_to_examine);
            if (!progress.copying.empty()) line += " " + std::string(progress.copying);
            lines.push_back(line);
        };
    }
};

class ProgressTest : public WorkingCatalogueTest {
protected:
    // Three watched files: the first changed, the second as it was at its last copy, the third
    // missing.
    void WatchThreeFiles() {
        const auto modified = Local(2014, 7, 5, 9, 30, 0);
        folder().WriteFile("a.app", "new bytes", modified);
        folder().WriteFile("b.app", "same", modified);
        Watch(CataloguePath("a.app"));
        Watch(CataloguePath("b.app"), LastCopy(4, modified));
        Watch(CataloguePath("gone.app"));
    }
};

TEST_F(ProgressTest, APassCountsEveryWatchedFileAndNamesEachCopyBeforeIt) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    RunBackupPass(catalogue(), files(), false, log.callback());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1/3 " + CataloguePath("a.app"), "2/3",
                                                   "3/3"}));
    EXPECT_EQ(History().size(), 1u);
}

TEST_F(ProgressTest, CopyingEverythingNamesEveryFileThatCanBeCopied) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    RunBackupPass(catalogue(), files(), true, log.callback());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1/3 " + CataloguePath("a.app"),
                                                   "2/3 " + CataloguePath("b.app"), "3/3"}));
}

TEST_F(ProgressTest, ALongCopyTellsItsBytesUnderItsFilesNameAndTheNextFileStartsAtNone) {
    const auto modified = Local(2014, 7, 5, 9, 30, 0);
    const std::uint64_t big_size = 2 * platform::kCopyProgressBytes + 1;
    folder().WriteFile("big.app", std::string(big_size, 'b'), modified);
    folder().WriteFile("small.app", "small", modified);
    Watch(CataloguePath("big.app"));
    Watch(CataloguePath("small.app"));
    OpenAsMainWindow(20);
    // "done/total copying bytes_copied/bytes_to_copy" for each report.
    std::vector<std::string> told;
    RunBackupPass(catalogue(), files(), false, [&told](const Progress& progress) {
        told.push_back(std::to_string(progress.files_done) + "/" +
                       std::to_string(progress.files_to_examine) + " " +
                       std::string(progress.copying) + " " +
                       std::to_string(progress.bytes_copied) + "/" +
                       std::to_string(progress.bytes_to_copy));
    });
    const std::string big = "1/2 " + CataloguePath("big.app") + " ";
    const std::string total = "/" + std::to_string(big_size);
    std::vector<std::string> expected{big + "0/0"};
    for (std::uint64_t step = 1; step <= 2; ++step) {
        expected.push_back(big + std::to_string(step * platform::kCopyProgressBytes) + total);
    }
    expected.push_back("2/2 " + CataloguePath("small.app") + " 0/0");
    EXPECT_EQ(told, expected);
    EXPECT_EQ(History().size(), 2u);
}

TEST_F(ProgressTest, PruningCountsEveryWatchedFile) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    PruneAllVersions(catalogue(), files(), log.callback());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
}

TEST_F(ProgressTest, RestoringEveryFileNamesEachRowBeforeItsCopyAndEndsWithAllDone) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    ProgressLog log;
    restore::RestoreAllFiles(catalogue(), files(), log.callback());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0/3 " + CataloguePath("a.app"),
                                                   "1/3 " + CataloguePath("b.app"),
                                                   "2/3 " + CataloguePath("gone.app"), "3/3"}));
}

TEST_F(ProgressTest, AnEmptyCallbackIsNoCallback) {
    WatchThreeFiles();
    OpenAsMainWindow(20);
    RunBackupPass(catalogue(), files(), false, {});
    EXPECT_EQ(History().size(), 1u);
}

}  // namespace
}  // namespace backup
