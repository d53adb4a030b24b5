// A backup folder on a full disk: `arcavex /BACKUP` on a file system of 8 MiB of its own (a
// tmpfs the test mounts) with more to copy than fits. The files that fit are stored and
// recorded, every other one is named on standard error, the exit status says so, and nothing
// half-written is left; once there is room, the next pass stores the rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "support/catalogue_fixture.h"
#include "support/program_runs.h"
#include "support/small_file_system.h"
#include "support/temp_working_folder.h"

namespace backup {
namespace {

using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::SmallFileSystem;
using testing_support::TempWorkingFolder;

constexpr int kFiles = 10;

// The version files in `backups` (neither the catalogue's nor hidden) and the hidden rest.
std::vector<std::string> Entries(const std::filesystem::path& backups, bool hidden) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
        const std::string name = entry.path().filename().string();
        if (platform::UpperCase(name).find(".TPS") != std::string::npos) continue;
        if (name.starts_with(".") == hidden) names.push_back(name);
    }
    return names;
}

TEST(DiskFull, APassOnAFullDiskNamesEachFileNotStoredAndTheNextPassStoresThem) {
    TempWorkingFolder sources;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "proy/f" + std::to_string(i) + ".app";
        std::string bytes = name + "\n";
        bytes.resize(std::size_t{700} * 1024 + static_cast<std::size_t>(i) * 36 * 1024, 'x');
        sources.WriteFile(name, bytes);
        paths.push_back(platform::UpperCase((sources.path() / name).string()));
    }
    const std::filesystem::path work = sources.path() / "work";
    SmallFileSystem small(work, "8m");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs of 8 MiB here (" << small.error()
                     << "): mounting needs root with CAP_SYS_ADMIN outside a restricted container";
    }
    std::filesystem::create_directories(work / "backups");
    ASSERT_EQ(chdir(work.c_str()), 0);
    {
        testing_support::RecordingSink sink;
        platform::ErrorManager errors(sink, "ABCError.Log");
        catalogue::Catalogue catalogue(errors);
        const catalogue::OpenSet tables{&catalogue.archivos(), &catalogue.historial(),
                                        &catalogue.config()};
        for (const std::string& path : paths) {
            catalogue.archivos().Clear();
            catalogue.archivos().ARC.ARCHIVO = path;
            ASSERT_TRUE(catalogue.archivos().Add().ok());
        }
        catalogue.historial().Records();
    }
    const std::string report = (sources.path() / "stderr").string();

    ProgramRun full(ARCAVEX_BINARY, {"/BACKUP"}, report);
    EXPECT_EQ(full.Wait(), 3);
    const std::string lines = ReadWholeFile(report);
    int reported = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string& path = paths[static_cast<std::size_t>(i)];
        const bool listed = lines.find("arcavex: not stored: " + path + ": ") != std::string::npos;
        reported += listed ? 1 : 0;
        bool stored = false;
        for (const std::string& version : Entries(work / "backups", false)) {
            if (!version.ends_with("-F" + std::to_string(i) + ".APP")) continue;
            stored = true;
            EXPECT_EQ(ReadWholeFile((work / "backups" / version).string()),
                      sources.ReadFile("proy/f" + std::to_string(i) + ".app"))
                << version << " is torn";
        }
        EXPECT_TRUE(listed != stored) << path << " must be stored or named, not both or neither";
    }
    EXPECT_GE(reported, 1) << lines;
    for (const std::string& left : Entries(work / "backups", true)) {
        EXPECT_TRUE(left == ".arcavex.lock" || left == ".arcavex.journal") << left << " is left";
    }

    ASSERT_TRUE(small.Resize("64m"));
    ProgramRun roomy(ARCAVEX_BINARY, {"/BACKUP"}, report);
    EXPECT_EQ(roomy.Wait(), 0) << ReadWholeFile(report);
    EXPECT_EQ(Entries(work / "backups", false).size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(Entries(work / "backups", true), std::vector<std::string>{".arcavex.lock"});
    {
        testing_support::RecordingSink sink;
        platform::ErrorManager errors(sink, "ABCError.Log");
        catalogue::Catalogue catalogue(errors);
        const catalogue::OpenSet tables{&catalogue.historial()};
        EXPECT_EQ(catalogue.historial().Records(), kFiles);
    }
    ASSERT_EQ(chdir(sources.path().c_str()), 0);
}

}  // namespace
}  // namespace backup
