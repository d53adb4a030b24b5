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
