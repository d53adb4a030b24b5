// The passes make their versions in groups that are flushed and named together; these show
// that what a pass leaves is what storing one file after the other leaves: across several
// groups, when one file's step changes what a later file of the same group finds, and when a
// copy fails only as its version is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "support/working_catalogue.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

namespace backup {
namespace {

using testing_support::HistoryRow;
using testing_support::LastCopy;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogueTest;

class PassGroupsTest : public WorkingCatalogueTest {
protected:
    std::string Version(const std::string& source_path, platform::LocalStamp modified) {
        return BuildVersionName(kBackupFolder, source_path, modified.date, modified.time);
    }

    // A version stored by an earlier pass: its file in the backup folder and its history row.
    void AddStoredVersion(const std::string& source_path, const std::string& bytes,
                          platform::LocalStamp modified) {
        const std::string version = Version(source_path, modified);
        folder().WriteFile("backups/" + version.substr(10), bytes, modified);
        AddHistoryRow({source_path, version, static_cast<std::uint32_t>(bytes.size()),
                       modified.date, Stored(modified)});
    }
};

TEST_F(PassGroupsTest, ManyFilesAcrossSeveralGroupsAreCopiedRecordedAndPrunedInWalkOrder) {
    // More files than three groups hold; every tenth has two older versions to prune to two,
    // every seventh is unchanged and one is missing.
    constexpr int kFiles = 200;
    const auto old_stamp = Local(2013, 1, 1, 8, 0, 0);
    const auto older_stamp = Local(2012, 1, 1, 8, 0, 0);
    std::vector<std::string> paths;
    std::vector<HistoryRow> expected_history;
    std::vector<WatchedRow> expected_watched;
    std::string expected_folder;
    std::vector<std::string> lines;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(1000 + i) + ".app";
        const auto modified = Local(2014, 7, 5, 9, i % 60, 1);
        const std::string bytes = "state of " + name;
        const std::string path = CataloguePath("proy/" + name);
        paths.push_back(path);
        if (i == 77) {
            Watch(path);  // never written: missing
            expected_watched.push_back({path, 0, 0, 0});
            continue;
        }
        folder().WriteFile("proy/" + name, bytes, modified);
        if (i % 7 == 0) {
            Watch(path, LastCopy(static_cast<std::uint32_t>(bytes.size()), modified));
            expected_watched.push_back(
                {path, static_cast<std::uint32_t>(bytes.size()), modified.date, Stored(modified)});
            continue;
        }
        Watch(path);
        if (i % 10 == 0) {
            for (const auto stamp : {older_stamp, old_stamp}) AddStoredVersion(path, "old", stamp);
            expected_history.push_back(
                {path, Version(path, old_stamp), 3, old_stamp.date, Stored(old_stamp)});
            lines.push_back(Version(path, old_stamp).substr(10) + " (3)");
        }
        const std::string version = Version(path, modified);
        expected_history.push_back({path, version, static_cast<std::uint32_t>(bytes.size()),
                                    modified.date, Stored(modified)});
        expected_watched.push_back(
            {path, static_cast<std::uint32_t>(bytes.size()), modified.date, Stored(modified)});
        lines.push_back(version.substr(10) + " (" + std::to_string(bytes.size()) + ")");
    }
    StoreLimit(2);

    RunUnattendedBackup(catalogue(), files());

    // The pruned rows were the first rows of the history, so what stays is, in stored order,
    // each pruned file's remaining older version, then the new versions in walk order.
    std::vector<HistoryRow> kept_older;
    std::vector<HistoryRow> new_versions;
    for (const HistoryRow& row : expected_history) {
        (row.size == 3 ? kept_older : new_versions).push_back(row);
    }
    kept_older.insert(kept_older.end(), new_versions.begin(), new_versions.end());
    EXPECT_EQ(History(), kept_older);
    EXPECT_EQ(Watched(), expected_watched);
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) expected_folder += line + "\n";
    EXPECT_EQ(BackupFolder(), expected_folder);
    for (const std::size_t i : {1u, 64u, 65u, 129u, 199u}) {
        const std::string name = "f" + std::to_string(1000 + i) + ".app";
        const auto modified = Local(2014, 7, 5, 9, static_cast<int>(i % 60), 1);
        EXPECT_EQ(folder().ReadFile("backups/" + Version(paths[i], modified).substr(10)),
                  "state of " + name);
    }
}

TEST_F(PassGroupsTest, EachFileFindsTheBackupFolderAsTheFilesBeforeItLeftIt) {
    const auto minute = Local(2014, 7, 5, 9, 30, 10);
    const auto later_in_minute = Local(2014, 7, 5, 9, 30, 50);
    const auto newer = Local(2015, 3, 3, 10, 0, 0);
    const std::string x = CataloguePath("x/V.APP");
    const std::string y = CataloguePath("y/V.APP");
    const std::string shared_name = Version(x, minute);  // ".\BACKUPS\140705-0930-V.APP"
    const std::string numbered_name = ".\\BACKUPS\\140705-0930~2-V.APP";

    struct Case {
        const char* name;
        bool x_has_old_version_under_shared_name;
        platform::LocalStamp x_modified;
        std::uint8_t limit;
        std::vector<HistoryRow> history;
        std::string folder;
        const char* shared_bytes;  // what the shared name holds afterwards; nullptr: gone
    } const cases[] = {
        {"two files of one base name changed in one minute keep a version each: the second "
         "takes the minute's next name",
         false,
         minute,
         20,
         {{x, shared_name, 7, minute.date, Stored(minute)},
          {y, numbered_name, 7, later_in_minute.date, Stored(later_in_minute)}},
         "140705-0930-V.APP (7)\n140705-0930~2-V.APP (7)\n",
         "x bytes"},
        {"a name the first file's pruning frees stays its own for the rest of the pass",
         true,
         newer,
         1,
         {{x, Version(x, newer), 7, newer.date, Stored(newer)},
          {y, numbered_name, 7, later_in_minute.date, Stored(later_in_minute)}},
         "140705-0930~2-V.APP (7)\n150303-1000-V.APP (7)\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder().WriteFile("x/v.app", "x bytes", c.x_modified);
        folder().WriteFile("y/v.app", "y bytes", later_in_minute);
        if (c.x_has_old_version_under_shared_name) AddStoredVersion(x, "x old", minute);
        Watch(x);
        Watch(y);
        StoreLimit(c.limit);

        RunUnattendedBackup(catalogue(), files());

        EXPECT_EQ(History(), c.history);
        EXPECT_EQ(BackupFolder(), c.folder);
        if (c.shared_bytes != nullptr) {
            EXPECT_EQ(folder().ReadFile("backups/" + shared_name.substr(10)), c.shared_bytes);
        } else {
            EXPECT_FALSE(folder().Exists("backups/" + shared_name.substr(10)));
        }
        EXPECT_EQ(folder().ReadFile("backups/" + numbered_name.substr(10)), "y bytes");
        EXPECT_EQ(Watched(),
                  (std::vector<WatchedRow>{{x, 7, c.x_modified.date, Stored(c.x_modified)},
                                           {y, 7, later_in_minute.date, Stored(later_in_minute)}}));
        // Start the next case from an empty catalogue and backup folder.
        for (const std::string& line :
             {std::string("140705-0930-V.APP"), std::string("140705-0930~2-V.APP"),
              std::string("150303-1000-V.APP")}) {
            std::filesystem::remove(folder().path() / "backups" / line);
        }
        const catalogue::OpenSet tables{&catalogue().archivos(), &catalogue().historial()};
        for (catalogue::TableManager* table :
             {static_cast<catalogue::TableManager*>(&catalogue().archivos()),
              static_cast<catalogue::TableManager*>(&catalogue().historial())}) {
            table->Set();
            while (!table->Eof()) {
                ASSERT_TRUE(table->Next().ok());
                ASSERT_TRUE(table->Delete().ok());
            }
        }
    }
}

TEST_F(PassGroupsTest, ANewVersionOlderThanTheStoredOnesIsKeptAndTheOthersOfItsGroupStay) {
    // The watched file now carries a modification time older than its stored versions, so its
    // new version sorts first; it holds the state the file's row records, so pruning deletes
    // the stored one instead.
    const auto old_state = Local(2010, 1, 1, 12, 0, 0);
    const auto stored = Local(2013, 1, 1, 8, 0, 0);
    const auto at = Local(2014, 7, 5, 9, 30, 0);
    const std::string a = CataloguePath("proy/A.APP");
    const std::string b = CataloguePath("proy/B.APP");
    folder().WriteFile("proy/a.app", "copied over from an old tree", old_state);
    folder().WriteFile("proy/b.app", "b", at);
    AddStoredVersion(a, "stored", stored);
    Watch(a);
    Watch(b);
    OpenAsMainWindow(1);

    RunBackupPass(catalogue(), files(), false);

    EXPECT_EQ(History(), (std::vector<HistoryRow>{
                             {a, Version(a, old_state), 28, old_state.date, Stored(old_state)},
                             {b, Version(b, at), 1, at.date, Stored(at)}}));
    EXPECT_EQ(BackupFolder(), "100101-1200-A.APP (28)\n140705-0930-B.APP (1)\n");
    EXPECT_EQ(Watched()[0], (WatchedRow{a, 28, old_state.date, Stored(old_state)}));
}

TEST_F(PassGroupsTest, ACopyThatFailsAsItsVersionIsNamedChangesNothingOfItsFile) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    const std::string a = CataloguePath("proy/A.APP");
    const std::string b = CataloguePath("proy/B.APP");
    const std::string c = CataloguePath("proy/C.APP");
    folder().WriteFile("proy/a.app", "first", at);
    folder().WriteFile("proy/b.app", "second", at);
    folder().WriteFile("proy/c.app", "third", at);
    // A folder (not empty) where B's version of this very state is recorded: B's bytes are
    // staged for that name, the rename fails.
    folder().WriteFile("backups/140705-0930-B.APP/kept", "someone's file");
    const HistoryRow b_row{b, Version(b, at), 6, at.date, Stored(at)};
    AddHistoryRow(b_row);
    for (const std::string& path : {a, b, c}) Watch(path);
    OpenAsMainWindow(20);

    RunBackupPass(catalogue(), files(), false);

    EXPECT_EQ(History(), (std::vector<HistoryRow>{b_row,
                                                  {a, Version(a, at), 5, at.date, Stored(at)},
                                                  {c, Version(c, at), 5, at.date, Stored(at)}}));
    EXPECT_EQ(Watched(),
              (std::vector<WatchedRow>{
                  {a, 5, at.date, Stored(at)}, {b, 0, 0, 0}, {c, 5, at.date, Stored(at)}}));
    EXPECT_EQ(BackupFolder(),
              "140705-0930-A.APP (5)\n140705-0930-B.APP (folder)\n"
              "140705-0930-C.APP (5)\n");
    EXPECT_EQ(folder().ReadFile("backups/140705-0930-B.APP/kept"), "someone's file");
}

// POSIX only: the full disk is made with setrlimit's file size limit, which Windows lacks.
#ifndef _WIN32
TEST_F(PassGroupsTest, AHistoryThatCannotBeWrittenKeepsEveryRowAndEveryOldVersion) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    const auto stored = Local(2013, 1, 1, 8, 0, 0);
    const std::string a = CataloguePath("proy/A.APP");
    const std::string b = CataloguePath("proy/B.APP");
    folder().WriteFile("proy/a.app", "first", at);
    folder().WriteFile("proy/b.app", "second", at);
    AddStoredVersion(a, "old", stored);
    Watch(a);
    Watch(b);
    OpenAsMainWindow(1);
    const std::vector<HistoryRow> history_before = History();
    const std::vector<WatchedRow> watched_before = Watched();

    {
        // The catalogue's log cannot grow: the group's commit fails, while the small copies fit.
        const testing_support::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set());
        RunBackupPass(catalogue(), files(), false);
    }

    // The versions are there, but nothing in the catalogue says so: the history and the
    // watched files are as before (the next pass copies both files again), the version that
    // pruning would have deleted keeps its file as it keeps its row, and the journal stays for
    // the next pass to give the named versions their rows.
    EXPECT_EQ(History(), history_before);
    EXPECT_EQ(Watched(), watched_before);
    EXPECT_EQ(BackupFolder(),
              ".arcavex.journal\n130101-0800-A.APP (3)\n140705-0930-A.APP (5)\n"
              "140705-0930-B.APP (6)\n");
    // The rows of one group fail together, and the user is told once.
    EXPECT_EQ(messages().Titles(), std::vector<std::string>{"Record Insert Error"});
}

#endif

}  // namespace
}  // namespace backup
