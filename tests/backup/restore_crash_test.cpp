// "Restaurar Todos" killed at any moment: a small program running RestoreAllFiles is ended as
// by the power switch (SIGKILL, on Windows TerminateProcess) at many moments, every working file
// holds its old bytes or the version's, and the old bytes of every file restored stand as a
// version (the restore keeps them before it writes over them); after one restore to its end
// nothing the killed ones made is left, and every version has its history row.
#include "backup/crash_fixture.h"

namespace backup::crash_testing {
namespace {

// The bytes of the files in the backup folder that are neither the catalogue's nor hidden and
// are as long as one of `lengths`, each once.
std::set<std::string> VersionBytes(const std::filesystem::path& backups,
                                   const std::set<std::uintmax_t>& lengths) {
    std::set<std::string> bytes;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
        const std::string name = entry.path().filename().string();
        if (IsTableFile(name) || name.starts_with(".") || !entry.is_regular_file() ||
            lengths.count(entry.file_size()) == 0) {
            continue;
        }
        bytes.insert(testing_support::ReadWholeFile(entry.path().string()));
    }
    return bytes;
}

TEST_F(CrashTest, ARestoreKilledAtAnyMomentLeavesEachWorkingFileOldOrRestored) {
    ChangeEveryFile();
    ProgramRun pass(ARCAVEX_BINARY, {"/BACKUP"}, stderr_);
    ASSERT_EQ(pass.Wait(), 0);
    const std::vector<std::string> stored = current_;
    const std::vector<std::string> restore{RESTORE_ALL_FILES_TOOL};
    std::chrono::microseconds kill_window = Timed(restore) * 5 / 4;
    int kills = 0;
    for (int attempt = 0; kills < kKills && attempt < 4 * kKills; ++attempt) {
        // The user's working bytes, never stored, each attempt's a state of its own: a state is
        // told from another by its size and its modification time to the second.
        const std::string mark = "working copy " + std::to_string(attempt) + "\n";
        const auto worked = Local(2015, 1, 1, 10, attempt / 60, attempt % 60);
        for (std::size_t i = 0; i < kFiles; ++i) {
            folder().WriteFile(names_[i], mark + names_[i], worked);
        }
        if (!RunAndKill(restore, kill_window)) continue;
        ++kills;
        std::set<std::uintmax_t> lengths;
        for (std::size_t i = 0; i < kFiles; ++i) lengths.insert((mark + names_[i]).size());
        const std::set<std::string> kept = VersionBytes(folder().path() / "backups", lengths);
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string now = folder().ReadFile(names_[i]);
            EXPECT_TRUE(now == mark + names_[i] || now == stored[i])
                << names_[i] << " holds neither its old bytes nor its version's";
            if (now == stored[i]) {
                EXPECT_EQ(kept.count(mark + names_[i]), 1u)
                    << names_[i] << " was restored, but its old bytes stand as no version";
            }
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
    std::set<std::string> recorded;
    for (const std::string& destino : HistoryDestinos()) recorded.insert(destino.substr(10));
    for (const std::string& name : BackupFolderNames()) {
        if (IsTableFile(name) || name.starts_with(".")) continue;
        EXPECT_EQ(recorded.count(name), 1u) << name << " is left without its row";
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
        EXPECT_EQ(folder().ReadFile(names_[i]), stored[i]) << names_[i];
    }
}

}  // namespace
}  // namespace backup::crash_testing
