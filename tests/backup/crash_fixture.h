// A working catalogue of many watched files whose states change round after round, and the
// runs and checks of the crash tests: a program started and killed at a random moment, what a
// kill may leave at any moment, and what one clean pass must leave.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup/version_name.h"
#include "support/program_runs.h"
#include "support/test_files.h"
#include "support/working_catalogue.h"

namespace backup::crash_testing {

using testing_support::Local;
using testing_support::ProgramRun;
using testing_support::WorkingCatalogueTest;

inline constexpr std::size_t kFiles = 30;
inline constexpr int kKills = 50;
inline constexpr std::uint8_t kLimit = 3;

inline bool IsTableFile(const std::string& name) {
    return platform::UpperCase(name).find(".TPS") != std::string::npos;
}

class CrashTest : public WorkingCatalogueTest {
protected:
    CrashTest() {
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string name = "proy/f" + std::to_string(100 + i) + ".app";
            names_.push_back(name);
            Watch(CataloguePath(name));
        }
        StoreLimit(kLimit);
    }
    ~CrashTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }

    // Gives every watched file a new state, one minute later than the last: its own bytes, of
    // 1 KiB to 100 KiB, a few of 512 KiB, so that a pass spends a while on them.
    void ChangeEveryFile() {
        ++round_;
        const auto modified = Local(2014, 7, 5, 8 + round_ / 60, round_ % 60, 30);
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::size_t size =
                i % 10 == 0 ? std::size_t{512} << 10
                            : 1024 + (i * 6781 + static_cast<std::size_t>(round_) * 131) % 100000;
            std::string bytes = "round " + std::to_string(round_) + " of " + names_[i] + "\n";
            bytes.resize(size,
                         static_cast<char>('a' + (static_cast<std::size_t>(round_) + i) % 26));
            folder().WriteFile(names_[i], bytes, modified);
            const std::string version = BuildVersionName(kBackupFolder, CataloguePath(names_[i]),
                                                         modified.date, modified.time);
            state_of_version_[version.substr(10)] = bytes;
            current_[i] = bytes;
        }
    }

    // Gives every watched file a new state without rewriting it: its bytes as they are, its
    // modification time moved to a minute of its own, so that the next pass names new versions.
    void TouchEveryFile() {
        ++round_;
        const auto modified = Local(2014, 7, 5, 8 + round_ / 60, round_ % 60, 30);
        for (std::size_t i = 0; i < kFiles; ++i) {
            ASSERT_TRUE(testing_support::SetModifiedSeconds(
                folder().path() / names_[i], platform::UnixSecondsFromLocalStamp(modified)));
            const std::string version = BuildVersionName(kBackupFolder, CataloguePath(names_[i]),
                                                         modified.date, modified.time);
            state_of_version_[version.substr(10)] = current_[i];
        }
    }

    // Starts the program, waits a random while of up to `longest`, and kills it; true when it
    // was still running then. A run that ended first shortens `longest` for the next one, so
    // that a first timing taken on a busy machine does not leave most runs ending unkilled.
    bool RunAndKill(const std::vector<std::string>& command, std::chrono::microseconds& longest) {
        ProgramRun run(command[0], {command.begin() + 1, command.end()}, stderr_);
        EXPECT_TRUE(run.started());
        std::uniform_int_distribution<std::int64_t> wait(0, longest.count());
        std::this_thread::sleep_for(std::chrono::microseconds(wait(random_)));
        if (run.KillIfRunning()) return true;
        longest = longest * 7 / 8;
        return false;
    }

    // How long a run of the command takes, left to end.
    std::chrono::microseconds Timed(const std::vector<std::string>& command) {
        const auto start = std::chrono::steady_clock::now();
        ProgramRun run(command[0], {command.begin() + 1, command.end()}, stderr_);
        EXPECT_EQ(run.Wait(), 0) << testing_support::ReadWholeFile(stderr_);
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }

    std::vector<std::string> BackupFolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder().path() / "backups")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // What a kill may leave at any moment: a sound catalogue, versions that hold one whole
    // state of their file, rows that name files that are there.
    void ExpectNothingTorn() {
        for (const char* table : {"ARCHIVOS.TPS", "HISTORIAL_NUEVO.TPS", "config.tps"}) {
            SCOPED_TRACE(table);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((folder().path() / "backups" / table).string().c_str(), &db),
                      SQLITE_OK);
            sqlite3_stmt* check = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
            sqlite3_finalize(check);
            sqlite3_close(db);
        }
        for (const std::string& name : BackupFolderNames()) {
            if (IsTableFile(name) || name.starts_with(".")) continue;
            const auto state = state_of_version_.find(name);
            ASSERT_NE(state, state_of_version_.end()) << name;
            EXPECT_EQ(folder().ReadFile("backups/" + name), state->second) << name << " is torn";
        }
        for (const std::string& destino : HistoryDestinos()) {
            EXPECT_TRUE(folder().Exists("backups/" + destino.substr(10))) << destino;
        }
    }

    // What one clean pass leaves: nothing of a dead operation, a row for every version, the
    // watched files' rows at their current states, no file over the limit.
    void ExpectCleanAfterAPass() {
        std::set<std::string> recorded;
        for (const std::string& destino : HistoryDestinos()) recorded.insert(destino.substr(10));
        for (const std::string& name : BackupFolderNames()) {
            if (IsTableFile(name) || name == ".arcavex.lock") continue;
            EXPECT_TRUE(recorded.count(name) == 1) << name << " is left without its row";
        }
        const std::vector<testing_support::WatchedRow> watched = Watched();
        ASSERT_EQ(watched.size(), kFiles);
        for (std::size_t i = 0; i < kFiles; ++i) {
            EXPECT_EQ(watched[i].size, current_[i].size()) << names_[i];
        }
        std::map<std::string, int> versions;
        for (const testing_support::HistoryRow& row : History()) ++versions[row.archivo];
        for (const auto& [archivo, count] : versions) EXPECT_LE(count, kLimit) << archivo;
    }

    // Outside the working folder, whose every file the checks read.
    const std::filesystem::path scratch_ = testing_support::MakeUniqueFolder("arcavex-crash-");
    const std::string stderr_ = (scratch_ / "stderr").string();
    std::vector<std::string> names_;
    std::vector<std::string> current_ = std::vector<std::string>(kFiles);
    std::map<std::string, std::string> state_of_version_;  // file in the backup folder → bytes
    int round_ = 0;
    std::mt19937 random_{20261221};
};

}  // namespace backup::crash_testing
