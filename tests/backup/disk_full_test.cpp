// A backup folder on a full disk: `arcavex /BACKUP` on a file system of 8 MiB of its own (a
// tmpfs the test mounts) with more to copy than fits. The files that fit are stored and
// recorded, every other one is named on standard error, the exit status says so, and nothing
// half-written is left; once there is room, the next pass stores the rest. And working files on
// a full disk: "Restaurar Todos" restores those that fit and names each other one, which keeps
// its bytes.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "catalogue/tables.h"
#include "restore/restore.h"
#include "restore/watched_files.h"
#include "support/catalogue_fixture.h"
#include "support/program_runs.h"
#include "support/small_file_system.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::SmallFileSystem;
using testing_support::TempWorkingFolder;

// The ten sources run from 700 KiB to 1024 KiB in steps of 36 KiB, 8620 KiB together. That is more
// than the 8192 KiB of the small disk even before the catalogue takes its share, so at least one
// copy must fail.
constexpr int kFiles = 10;

// The version files in `backups` (neither the catalogue's nor hidden) and the hidden rest.
std::vector<std::string> Entries(const std::filesystem::path& backups, bool hidden) {
    // The order is whatever the directory iterator gives, so callers may only count the names,
    // search them or compare a list of one.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
        const std::string name = entry.path().filename().string();
        // The catalogue's tables lie in the same folder. The name is upper-cased first so that
        // `.tps` in any case is skipped.
        if (platform::UpperCase(name).find(".TPS") != std::string::npos) continue;
        if (name.starts_with(".") == hidden) names.push_back(name);
    }
    return names;
}

// The sources lie outside the mount and only the working folder is on it, so it is writing the
// backup that runs out of room, never reading the sources.
TEST(DiskFull, APassOnAFullDiskNamesEachFileNotStoredAndTheNextPassStoresThem) {
    TempWorkingFolder sources;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "proy/f" + std::to_string(i) + ".app";
        std::string bytes = name + "\n";
        // Each file starts with its own name and has its own length, so a version holding another
        // file's bytes, or cut short, fails the comparison below.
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
    // The backup folder and the catalogue are found relative to the working directory, so this is
    // what puts them on the small disk, for this process and for the program it starts.
    ASSERT_EQ(chdir(work.c_str()), 0);
    {
        // The catalogue is filled in a scope of its own, so that this process has let go of it
        // before the program opens it.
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
        // The colon and space after the path are part of the match, so the line must name this
        // whole path and go on to give a reason.
        const bool listed = lines.find("arcavex: not stored: " + path + ": ") != std::string::npos;
        reported += listed ? 1 : 0;
        bool stored = false;
        for (const std::string& version : Entries(work / "backups", false)) {
            // A version is named by date and time, then the source's base name in capitals: the
            // one of `f3.app` ends in `-F3.APP`.
            if (!version.ends_with("-F" + std::to_string(i) + ".APP")) continue;
            stored = true;
            EXPECT_EQ(ReadWholeFile((work / "backups" / version).string()),
                      sources.ReadFile("proy/f" + std::to_string(i) + ".app"))
                << version << " is torn";
        }
        // With two bools, `!=` is an exclusive or: a file both stored and named fails, and so does
        // one passed over in silence.
        EXPECT_TRUE(listed != stored) << path << " must be stored or named, not both or neither";
    }
    EXPECT_GE(reported, 1) << lines;
    // After a pass that could not store everything the lock file and the journal may stay; another
    // hidden name would be a temporary left over.
    for (const std::string& left : Entries(work / "backups", true)) {
        EXPECT_TRUE(left == ".arcavex.lock" || left == ".arcavex.journal") << left << " is left";
    }

    // 64 MiB holds all 8620 KiB with room to spare, so nothing may fail for space now.
    ASSERT_TRUE(small.Resize("64m"));
    ProgramRun roomy(ARCAVEX_BINARY, {"/BACKUP"}, report);
    EXPECT_EQ(roomy.Wait(), 0) << ReadWholeFile(report);
    // Exactly ten: the files stored by the first pass did not get a second version from this one.
    EXPECT_EQ(Entries(work / "backups", false).size(), static_cast<std::size_t>(kFiles));
    // Once everything is stored the journal must be gone too; only the lock file stays.
    EXPECT_EQ(Entries(work / "backups", true), std::vector<std::string>{".arcavex.lock"});
    {
        testing_support::RecordingSink sink;
        platform::ErrorManager errors(sink, "ABCError.Log");
        catalogue::Catalogue catalogue(errors);
        const catalogue::OpenSet tables{&catalogue.historial()};
        EXPECT_EQ(catalogue.historial().Records(), kFiles);
    }
    // Steps out of the mount before `small` and then `sources` are destroyed, since a working
    // directory inside a file system keeps it busy.
    ASSERT_EQ(chdir(sources.path().c_str()), 0);
}

TEST(DiskFull, ARestoreOntoAFullDiskNamesEachFileNotRestoredAndLeavesItAsItWas) {
    testing_support::WorkingCatalogue upkeep{{.window_open = true}};
    const std::filesystem::path small_path = upkeep.folder().path() / "small";
    SmallFileSystem small(small_path, "2m");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs of 2 MiB here (" << small.error() << ")";
    }
    // 1000 KiB in all, which fits in the 2 MiB both when first written and when overwritten at the
    // same sizes.
    const std::size_t sizes[] = {100 << 10, 300 << 10, 600 << 10};
    std::vector<std::string> paths;
    const auto copied = testing_support::Local(2014, 7, 5, 9, 30, 47);
    const auto edited = testing_support::Local(2014, 8, 1, 17, 2, 9);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const std::string name = "small/f" + std::to_string(i) + ".app";
        upkeep.folder().WriteFile(name, std::string(sizes[i], 'c'), copied);
        paths.push_back(upkeep.CataloguePath(name));
        restore::AddWatchedFile(upkeep.catalogue(), paths.back());
    }
    // Stores the 'c' state of each file while there is still room; this is what the restore brings
    // back.
    ASSERT_TRUE(RunBackupPass(upkeep.catalogue(), upkeep.files(), false).AllStored());
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        upkeep.folder().WriteFile("small/f" + std::to_string(i) + ".app",
                                  std::string(sizes[i], 'e'), edited);
    }
    // Room for the smallest file's temporary only.
    struct statvfs room {};
    ASSERT_EQ(statvfs(small_path.c_str(), &room), 0);
    const std::uint64_t free_bytes = std::uint64_t{room.f_bavail} * room.f_frsize;
    // Besides checking the set-up, this keeps the unsigned subtraction below from wrapping round
    // to a huge filler.
    ASSERT_GT(free_bytes, std::uint64_t{200} << 10);
    // Leaves about 200 KiB free. The restored copy is written beside the working file before
    // replacing it, so 100 KiB fits while 300 and 600 KiB do not.
    upkeep.folder().WriteFile("small/filler",
                              std::string(free_bytes - (std::uint64_t{200} << 10), 'f'));

    const restore::RestoreResult result =
        restore::RestoreAllFiles(upkeep.catalogue(), upkeep.files());

    // Fatal on a mismatch, because the loop indexes the results by the same `i`.
    ASSERT_EQ(result.files.size(), std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(paths[i]);
        const restore::FileRestore& file = result.files[i];
        EXPECT_EQ(file.path, paths[i]);
        // Each edited state is kept in the backup folder, which has room, before the copy back.
        EXPECT_FALSE(file.kept_as.empty());
        const bool fits = i == 0;
        EXPECT_EQ(file.outcome,
                  fits ? restore::RestoreOutcome::kRestored : restore::RestoreOutcome::kNotRestored)
            << file.problem.ToString();
        // Both states have the same length, so only the letter tells them apart: 'c' is the
        // restored copy, 'e' the edit left untouched.
        EXPECT_EQ(upkeep.folder().ReadFile("small/f" + std::to_string(i) + ".app"),
                  std::string(sizes[i], fits ? 'c' : 'e'));
        if (!fits) {
            EXPECT_NE(file.problem.message().find(testing_support::FullDiskText()),
                      std::string::npos)
                << file.problem.message();
        }
    }
    EXPECT_EQ(result.NotRestored().size(), 2u);
    // Nothing half-written is left beside the working files.
    for (const auto& entry : std::filesystem::directory_iterator(small_path)) {
        // The working files and the filler have no leading dot, so a dotted name here can only be
        // a leftover of the restore.
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
}

}  // namespace
}  // namespace backup
