// Passes that overlap: `arcavex /BACKUP` started three times at once, round after round, on one
// catalogue, while another process adds and removes watched files. One pass writes versions at
// a time and the others wait for it; afterwards no history row is there twice, none names a
// missing file, no version is left without its row, and each file keeps its newest versions to
// the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backup/version_name.h"
#include "support/program_runs.h"
#include "support/test_files.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::Local;
using testing_support::ProgramRun;
using testing_support::WorkingCatalogueTest;

constexpr std::size_t kFiles = 20;
constexpr int kRounds = 8;
constexpr int kPassesAtOnce = 3;
constexpr std::uint8_t kLimit = 5;

class ConcurrencyTest : public WorkingCatalogueTest {};

TEST_F(ConcurrencyTest, PassesStartedAtOnceLeaveEveryFileItsNewestVersionsOnceEach) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kFiles; ++i) {
        names.push_back("proy/f" + std::to_string(100 + i) + ".app");
        Watch(CataloguePath(names.back()));
    }
    StoreLimit(kLimit);
    std::vector<std::string> extra;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "extra/e" + std::to_string(i) + ".app";
        folder().WriteFile(name, "extra " + std::to_string(i));
        extra.push_back(CataloguePath(name));
    }
    const std::filesystem::path scratch = testing_support::MakeUniqueFolder("arcavex-concurrency-");
    ASSERT_FALSE(scratch.empty());
    const std::string stop_file = (scratch / "stop").string();
    // Another program adds and removes watched files, as a window's user would, all along.
    std::vector<std::string> upkeep_arguments{stop_file};
    upkeep_arguments.insert(upkeep_arguments.end(), extra.begin(), extra.end());
    const std::string upkeep_report = (scratch / "upkeep").string();
    ProgramRun upkeep(UPKEEP_TOOL, upkeep_arguments, upkeep_report);
    ASSERT_TRUE(upkeep.started());

    // Version names of every round, by file, oldest first.
    std::vector<std::vector<std::string>> versions(kFiles);
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto modified = Local(2014, 7, 5, 9, round, 0);
        for (std::size_t i = 0; i < kFiles; ++i) {
            folder().WriteFile(names[i], "round " + std::to_string(round) + " of " + names[i],
                               modified);
            versions[i].push_back(BuildVersionName(kBackupFolder, CataloguePath(names[i]),
                                                   modified.date, modified.time));
        }
        std::vector<std::unique_ptr<ProgramRun>> passes;
        passes.reserve(kPassesAtOnce);
        for (int p = 0; p < kPassesAtOnce; ++p) {
            passes.push_back(
                std::make_unique<ProgramRun>(ARCAVEX_BINARY, std::vector<std::string>{"/BACKUP"},
                                             (scratch / ("pass" + std::to_string(p))).string()));
        }
        for (int p = 0; p < kPassesAtOnce; ++p) {
            EXPECT_EQ(passes[static_cast<std::size_t>(p)]->Wait(), 0)
                << testing_support::ReadWholeFile(
                       (scratch / ("pass" + std::to_string(p))).string());
        }
    }
    std::ofstream(stop_file).put('\n');
    EXPECT_EQ(upkeep.Wait(), 0) << testing_support::ReadWholeFile(upkeep_report);
    std::filesystem::remove_all(scratch);

    std::set<std::string> destinos;
    std::map<std::string, std::vector<std::string>> rows_of;
    for (const testing_support::HistoryRow& row : History()) {
        EXPECT_TRUE(destinos.insert(row.destino).second) << row.destino << " has two rows";
        EXPECT_TRUE(folder().Exists("backups/" + row.destino.substr(10)))
            << row.destino << " is missing";
        rows_of[row.archivo].push_back(row.destino);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder().path() / "backups")) {
        const std::string name = entry.path().filename().string();
        if (platform::UpperCase(name).find(".TPS") != std::string::npos || name.starts_with(".")) {
            EXPECT_TRUE(name.find(".tmp") == std::string::npos) << name;
            continue;
        }
        EXPECT_EQ(destinos.count(".\\BACKUPS\\" + name), 1u) << name << " has no row";
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::vector<std::string> newest(versions[i].end() - kLimit, versions[i].end());
        EXPECT_EQ(rows_of[CataloguePath(names[i])], newest) << names[i];
    }
}

}  // namespace
}  // namespace backup
