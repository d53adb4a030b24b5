// "Restaurar Todos" killed at any moment: a small program running RestoreAllFiles is ended as
// by the power switch (SIGKILL, on Windows TerminateProcess) at many moments, every working file
// holds its old bytes or the version's, and after one restore to its end nothing the killed ones
// made is left.
#include "backup/crash_fixture.h"

namespace backup::crash_testing {
namespace {

TEST_F(CrashTest, ARestoreKilledAtAnyMomentLeavesEachWorkingFileOldOrRestored) {
    ChangeEveryFile();
    ProgramRun pass(ARCAVEX_BINARY, {"/BACKUP"}, stderr_);
    ASSERT_EQ(pass.Wait(), 0);
    const std::vector<std::string> stored = current_;
    const std::vector<std::string> restore{RESTORE_ALL_FILES_TOOL};
    std::chrono::microseconds kill_window = Timed(restore) * 5 / 4;
    int kills = 0;
    for (int attempt = 0; kills < kKills && attempt < 4 * kKills; ++attempt) {
        // The user's working bytes, never stored.
        const std::string mark = "working copy " + std::to_string(attempt) + "\n";
        for (std::size_t i = 0; i < kFiles; ++i) folder().WriteFile(names_[i], mark + names_[i]);
        if (!RunAndKill(restore, kill_window)) continue;
        ++kills;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string now = folder().ReadFile(names_[i]);
            EXPECT_TRUE(now == mark + names_[i] || now == stored[i])
                << names_[i] << " holds neither its old bytes nor its version's";
        }
        if (HasFailure()) return;
    }
    EXPECT_GE(kills, kKills);
    // One restore to its end, and nothing the killed ones made is left: no temporary beside a
    // working file, none in the backup folder, no journal.
    Timed(restore);
    for (const char* place : {"proy", "backups"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder().path() / place)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(!name.starts_with(".") || name == ".arcavex.lock")
                << place << "/" << name << " is left behind";
        }
    }
}

}  // namespace
}  // namespace backup::crash_testing
