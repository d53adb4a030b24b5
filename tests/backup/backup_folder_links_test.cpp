// Links put into the backup folder by anyone who can write it: a pass, a pruning or a restore
// never writes, creates or empties a file outside the folder through one. A link under a
// version's name is replaced by the version; a link at the lock file's name stops the
// operation with a message; a link at the journal's name is replaced by a journal. Restores
// into working files kept as links still go into the file the link leads to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "restore/restore.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

namespace fs = std::filesystem;
using testing_support::Local;
using testing_support::WorkingCatalogue;

#ifdef _WIN32
TEST(BackupFolderLinks, NeedSymbolicLinks) {
    GTEST_SKIP() << "wine makes no symbolic links, and Windows needs a privilege the tests lack";
}
#else

platform::LocalStamp At() { return Local(2014, 7, 5, 9, 30, 47); }

class BackupFolderLinksTest : public ::testing::Test, public WorkingCatalogue {
protected:
    BackupFolderLinksTest() {
        folder().MakeFolder("outside");
        Watch(a);
        OpenAsMainWindow(20);
    }
    fs::path In(const std::string& name) { return folder().path() / name; }
    // The version name of A's state saved at `at`, in the backup folder.
    fs::path VersionFile(platform::LocalStamp at) {
        return In("backups") / BuildVersionName(kBackupFolder, a, at.date, at.time).substr(10);
    }

    const std::string a = CataloguePath("proy/A.APP");
};

TEST_F(BackupFolderLinksTest, ALinkUnderAVersionsNameIsReplacedAndWhatItLeadsToIsUntouched) {
    folder().WriteFile("proy/a.app", "first", At());
    ASSERT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());
    const fs::path version = VersionFile(At());
    ASSERT_TRUE(fs::is_regular_file(version));
    // The version of the file's state becomes a link to a file of someone else's, and "Copia
    // TODO" copies that state again onto its name.
    folder().WriteFile("outside/precious", "not yours");
    fs::remove(version);
    fs::create_symlink(In("outside/precious"), version);

    EXPECT_TRUE(RunBackupPass(catalogue(), files(), true).AllStored());

    EXPECT_EQ(folder().ReadFile("outside/precious"), "not yours");
    EXPECT_FALSE(fs::is_symlink(version));
    EXPECT_EQ(folder().ReadFile("backups/" + version.filename().string()), "first");
}

TEST_F(BackupFolderLinksTest, ALinkToNothingUnderAVersionsNameMakesNoFileOutside) {
    folder().WriteFile("proy/a.app", "first", At());
    const fs::path version = VersionFile(At());
    fs::create_symlink(In("outside/made"), version);

    EXPECT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());

    EXPECT_FALSE(fs::exists(In("outside/made")));
    EXPECT_FALSE(fs::is_symlink(version));
    EXPECT_EQ(folder().ReadFile("backups/" + version.filename().string()), "first");
}

TEST_F(BackupFolderLinksTest, ALinkAtTheLockFilesNameStopsThePassWithAMessage) {
    folder().WriteFile("proy/a.app", "first", At());
    fs::create_symlink(In("outside/lock"), In("backups/.arcavex.lock"));

    const PassResult result = RunUnattendedBackup(catalogue(), files());

    ASSERT_EQ(result.unfinished.size(), 1u);
    EXPECT_NE(result.unfinished[0].reason.find("symbolic link"), std::string::npos)
        << result.unfinished[0].reason;
    EXPECT_FALSE(fs::exists(In("outside/lock")));
    EXPECT_TRUE(History().empty());
}

TEST_F(BackupFolderLinksTest, AJournalReplacedByALinkIsNeverWrittenThrough) {
    folder().WriteFile("proy/a.app", "first", At());
    folder().WriteFile("outside/notes", "the user's notes");
    fs::create_symlink(In("outside/notes"), In("backups/.arcavex.journal"));

    EXPECT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());

    EXPECT_EQ(folder().ReadFile("outside/notes"), "the user's notes");
    EXPECT_EQ(History().size(), 1u);
    // The pass noted its versions in a journal of its own, and removed it at its end.
    EXPECT_FALSE(fs::exists(fs::symlink_status(In("backups/.arcavex.journal"))));
}

TEST_F(BackupFolderLinksTest, ARestoreStillGoesIntoTheFileAWorkingFileLinksTo) {
    folder().WriteFile("outside/real.app", "first", At());
    fs::create_directories(In("proy"));
    fs::create_symlink(In("outside/real.app"), In("proy/a.app"));
    ASSERT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());
    folder().WriteFile("outside/real.app", "broken");

    EXPECT_TRUE(restore::RestoreAllFiles(catalogue(), files()).refusal.ok());

    EXPECT_TRUE(fs::is_symlink(In("proy/a.app")));
    EXPECT_EQ(folder().ReadFile("outside/real.app"), "first");
}
#endif

}  // namespace
}  // namespace backup
