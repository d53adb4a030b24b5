// Restores over real files in a temporary working folder: what comes back (bytes and
// modification time), what is skipped, what a failed or torn copy leaves behind, and how a
// restore meets the next backup pass and pruning.
#include "restore/restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/operation_lock.h"
#include "support/working_catalogue.h"

namespace restore {
namespace {

using platform::FaultInjectingFileSystem;
using platform::FileOperation;
using platform::LocalStamp;
using testing_support::HistoryRow;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogue;

// The files-list row of the watched file `path`, as the window would have loaded it.
std::optional<catalogue::FilesListRow> FilesRowOf(WorkingCatalogue& upkeep, const std::string& path) {
    for (const WatchedRow& row : upkeep.Watched()) {
        if (row.archivo == path) return catalogue::FilesListRow{row.archivo, row.size, row.date, row.time};
    }
    return std::nullopt;
}

// The history-list row of the stored copy `destino`.
catalogue::HistoryListRow HistoryRowOf(WorkingCatalogue& upkeep, const std::string& destino) {
    for (const HistoryRow& row : upkeep.History()) {
        if (row.destino == destino) {
            return catalogue::HistoryListRow{row.destino, row.size, row.date, row.time, row.archivo};
        }
    }
    ADD_FAILURE() << "no history row names " << destino;
    return {};
}

TEST(RestoreTest, RecreatesADeletedWorkingFileFromItsNewestCopyAndThePassLeavesItAlone) {
    struct Case {
        const char* name;
        std::function<void(WorkingCatalogue&, const std::string& path)> restore;
    } const cases[] = {
        {"the selected file",
         [](WorkingCatalogue& upkeep, const std::string& path) {
             RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));
         }},
        {"all files",
         [](WorkingCatalogue& upkeep, const std::string&) {
             RestoreAllFiles(upkeep.catalogue(), upkeep.files());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        const LocalStamp newest = Local(2014, 7, 6, 10, 15, 3);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "first state", Local(2014, 7, 5, 9, 30, 47));
        AddWatchedFile(upkeep.catalogue(), path);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "the newest state", newest);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        ASSERT_EQ(upkeep.folder().ReadFile("backups/140706-1015-VENTAS.APP"), "the newest state");
        std::filesystem::remove(upkeep.folder().path() / "PROY/VENTAS.APP");
        const std::vector<WatchedRow> watched = upkeep.Watched();
        const std::vector<HistoryRow> versions = upkeep.History();

        c.restore(upkeep, path);

        ASSERT_TRUE(upkeep.folder().Exists("PROY/VENTAS.APP"));
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "the newest state");
        EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), newest);
        EXPECT_EQ(upkeep.Watched(), watched);
        EXPECT_EQ(upkeep.History(), versions);

        FaultInjectingFileSystem counting(upkeep.files());
        backup::RunBackupPass(upkeep.catalogue(), counting, false);
        EXPECT_EQ(counting.Calls(FileOperation::kCopy), 0);
        EXPECT_EQ(upkeep.Watched(), watched);
        EXPECT_EQ(upkeep.History(), versions);
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// One watched file of the walk: its row, its stored copy and working file before the walk
// (none when bytes are null), and what the working file holds after it.
struct WalkRow {
    const char* name;
    std::string relative;  // the working file below the working folder
    platform::DayNumber date;
    platform::StoredTime time;
    const char* stored_name;  // below backups/
    const char* stored_bytes;
    LocalStamp stored_stamp;
    const char* working_bytes;
    LocalStamp working_stamp;
    const char* bytes_after;  // null: no file there afterwards
    LocalStamp stamp_after;
};

TEST(RestoreTest, RestoreAllFilesRestoresEveryFileItCanAndSkipsTheOthersSilently) {
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    const LocalStamp midnight = Local(2010, 1, 1, 0, 0, 0);
    // Folders named as many times as it takes to reach 999 characters with the file name.
    std::string deep_folder = "DEEP/";
    WorkingCatalogue upkeep{{.window_open = true}};
    const std::size_t deep_length = 999 - upkeep.CataloguePath("").size() - 9;  // "/LONG.APP"
    while (deep_folder.size() < deep_length) deep_folder += "SUBFOLDER/";
    deep_folder.resize(deep_length);
    if (deep_folder.back() == '/') deep_folder.back() = 'X';
    const std::string long_path = deep_folder + "/LONG.APP";
    ASSERT_EQ(upkeep.CataloguePath(long_path).size(), 999u);

    const WalkRow rows[] = {
        {"a changed working file gets its last copy back", "PROY/VENTAS.APP", copied.date,
         Stored(copied), "140705-0930-VENTAS.APP", "as copied", copied, "edited since", edited,
         "as copied", copied},
        {"a file never copied (date 0, empty time) restores nothing",
         "PROY/NUEVO.APP",
         platform::kNoDate,
         platform::kEmptyTime,
         nullptr,
         nullptr,
         {},
         "never copied",
         edited,
         "never copied",
         edited},
        {"a stored copy deleted by hand is skipped",
         "PROY/BORRADO.DCT",
         copied.date,
         Stored(copied),
         nullptr,
         nullptr,
         {},
         "kept as it is",
         edited,
         "kept as it is",
         edited},
        {"a path without a base name restores nothing", "SINCARPETA.APP", copied.date,
         Stored(copied), "140705-0930-SINCARPETA.APP", "stored", copied, "working", edited,
         "working", edited},
        {"a working folder that is gone is not created again",
         "GONE/PERDIDO.APP",
         copied.date,
         Stored(copied),
         "140705-0930-PERDIDO.APP",
         "stored",
         copied,
         nullptr,
         {},
         nullptr,
         {}},
        {"a path of 999 characters restores nothing",
         long_path,
         copied.date,
         Stored(copied),
         "140705-0930-LONG.APP",
         "stored",
         copied,
         nullptr,
         {},
         nullptr,
         {}},
        {"a working file deleted after its copy at midnight comes back",
         "PROY/MEDIANOCHE.DCT",
         midnight.date,
         Stored(midnight),
         "100101-0000-MEDIANOCHE.DCT",
         "from midnight",
         midnight,
         nullptr,
         {},
         "from midnight",
         midnight},
    };
    upkeep.folder().MakeFolder("DEEP");
    for (const WalkRow& row : rows) {
        // A path without a base name is watched as it is, relative and without a folder.
        const bool has_folder = row.relative.find('/') != std::string::npos;
        upkeep.Watch({has_folder ? upkeep.CataloguePath(row.relative) : row.relative, 11, row.date,
                      row.time});
        if (row.stored_bytes != nullptr) {
            upkeep.folder().WriteFile(std::string("backups/") + row.stored_name, row.stored_bytes,
                                      row.stored_stamp);
        }
        if (row.working_bytes != nullptr) {
            upkeep.folder().WriteFile(row.relative, row.working_bytes, row.working_stamp);
        }
    }
    const std::vector<WatchedRow> watched = upkeep.Watched();
    const std::string backups_before = upkeep.FilesBesideCatalogue({"PROY", "DEEP"});

    RestoreAllFiles(upkeep.catalogue(), upkeep.files());

    for (const WalkRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bytes_after == nullptr) {
            EXPECT_FALSE(upkeep.folder().Exists(row.relative));
            continue;
        }
        ASSERT_TRUE(upkeep.folder().Exists(row.relative));
        EXPECT_EQ(upkeep.folder().ReadFile(row.relative), row.bytes_after);
        EXPECT_EQ(upkeep.folder().Modified(row.relative), row.stamp_after);
    }
    EXPECT_FALSE(upkeep.folder().Exists("GONE"));
    EXPECT_FALSE(upkeep.folder().Exists("DEEP/SUBFOLDER"));
    EXPECT_EQ(upkeep.FilesBesideCatalogue({"PROY", "DEEP"}), backups_before);
    EXPECT_EQ(upkeep.Watched(), watched);
    EXPECT_TRUE(upkeep.History().empty());
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

TEST(RestoreTest, AnEmptyFilesListRestoresNothing) {
    WorkingCatalogue upkeep{{.window_open = true}};
    upkeep.folder().WriteFile("PROY/VENTAS.APP", "working", Local(2014, 8, 1, 17, 2, 9));
    upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "stored",
                              Local(2014, 7, 5, 9, 30, 47));
    const std::string before = upkeep.FilesBesideCatalogue();

    RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), std::nullopt);
    RestoreAllFiles(upkeep.catalogue(), upkeep.files());

    EXPECT_EQ(upkeep.FilesBesideCatalogue(), before);
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "working");
    EXPECT_TRUE(upkeep.Watched().empty());
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

TEST(RestoreTest, RestoreAllFilesGoesOnAfterATargetTheSystemRefuses) {
    // DOS.APP is a working file its owner made read-only: it is kept, and the walk goes on.
    WorkingCatalogue upkeep{{.window_open = true}};
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    const char* const names[] = {"UNO.APP", "DOS.APP", "TRES.APP"};
    for (const char* name : names) {
        upkeep.Watch(
            {upkeep.CataloguePath(std::string("PROY/") + name), 6, copied.date, Stored(copied)});
        upkeep.folder().WriteFile(std::string("backups/140705-0930-") + name, "stored", copied);
        upkeep.folder().WriteFile(std::string("PROY/") + name, "edited", edited);
    }
    // Read-only for everyone: on Windows, the read-only attribute.
    std::filesystem::permissions(upkeep.folder().path() / "PROY/DOS.APP",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    FaultInjectingFileSystem counting(upkeep.files());

    RestoreAllFiles(upkeep.catalogue(), counting);

    EXPECT_EQ(counting.Calls(FileOperation::kCopy), 3);
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/UNO.APP"), "stored");
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/DOS.APP"), "edited");
    EXPECT_EQ(upkeep.folder().Modified("PROY/DOS.APP"), edited);
    EXPECT_EQ(upkeep.folder().ReadFile("PROY/TRES.APP"), "stored");
    EXPECT_EQ(upkeep.folder().Modified("PROY/TRES.APP"), copied);
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

TEST(RestoreTest, AFailedOrTornCopyLeavesTheWorkingFileExactlyAsItWas) {
    const LocalStamp copied = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    const std::string stored(1 << 20, 'S');  // large enough to be torn partway
    struct Operation {
        const char* name;
        std::function<void(WorkingCatalogue&, platform::FileSystem&, const std::string& path)> run;
    } const operations[] = {
        {"the selected file",
         [](WorkingCatalogue& upkeep, platform::FileSystem& files, const std::string& path) {
             RestoreSelectedFile(upkeep.catalogue(), files, FilesRowOf(upkeep, path));
         }},
        {"all files", [](WorkingCatalogue& upkeep, platform::FileSystem& files,
                         const std::string&) { RestoreAllFiles(upkeep.catalogue(), files); }},
        {"the selected version",
         [](WorkingCatalogue& upkeep, platform::FileSystem& files, const std::string&) {
             RestoreSelectedVersion(files,
                                    HistoryRowOf(upkeep, ".\\BACKUPS\\140705-0930-VENTAS.APP"));
         }},
    };
    struct Fault {
        const char* name;
        std::function<void(FaultInjectingFileSystem&)> arm;
    } const faults[] = {
        {"copy refused", [](FaultInjectingFileSystem& f) { f.FailCall(FileOperation::kCopy, 1); }},
        {"copy torn after 64 KiB",
         [](FaultInjectingFileSystem& f) { f.FailCopyPartway(1, std::uint64_t{64} * 1024); }},
    };
    for (const Operation& operation : operations) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(operation.name) + ", " + fault.name);
            WorkingCatalogue upkeep{{.window_open = true}};
            const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
            upkeep.Watch(
                {path, static_cast<std::uint32_t>(stored.size()), copied.date, Stored(copied)});
            upkeep.AddHistoryRow({path, ".\\BACKUPS\\140705-0930-VENTAS.APP",
                                  static_cast<std::uint32_t>(stored.size()), copied.date,
                                  Stored(copied)});
            upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", stored, copied);
            upkeep.folder().WriteFile("PROY/VENTAS.APP", "the working state", edited);
            const std::string before = upkeep.FilesBesideCatalogue();
            FaultInjectingFileSystem faulty(upkeep.files());
            fault.arm(faulty);

            operation.run(upkeep, faulty, path);

            EXPECT_EQ(faulty.Calls(FileOperation::kCopy), 1);
            EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "the working state");
            EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), edited);
            // No temporary is left beside the working file or anywhere else.
            EXPECT_EQ(upkeep.FilesBesideCatalogue(), before);
            EXPECT_TRUE(upkeep.messages().shown.empty());
        }
    }
}

TEST(RestoreTest, RestoreSelectedVersionCopiesTheChosenCopyOverItsSource) {
    const LocalStamp older = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    struct Case {
        const char* name;
        const char* destino;
        bool source_in_other_case_with_blanks;
        const char* relative;
        const char* bytes_after;  // null: no file there afterwards
        LocalStamp stamp_after;
    } const cases[] = {
        {"an older version replaces the working file", ".\\BACKUPS\\140705-0930-VENTAS.APP", false,
         "PROY/VENTAS.APP", "older version", older},
        {"paths in another letter case, with blanks around them, name the same files",
         "  .\\backups\\140705-0930-ventas.app  ", true, "PROY/VENTAS.APP", "older version", older},
        {"a stored copy that is gone restores nothing", ".\\BACKUPS\\140101-0000-VENTAS.APP", false,
         "PROY/VENTAS.APP", "working", edited},
        {"a working folder that is gone is not created again",
         ".\\BACKUPS\\140705-0930-VENTAS.APP",
         false,
         "GONE/VENTAS.APP",
         nullptr,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "older version", older);
        upkeep.folder().WriteFile("PROY/VENTAS.APP", "working", edited);
        std::string source = upkeep.CataloguePath(c.relative);
        if (c.source_in_other_case_with_blanks) {
            for (char& letter : source) letter = static_cast<char>(std::tolower(letter));
            source.insert(0, "  ").append("   ");
        }
        const std::string backups_before = upkeep.FilesBesideCatalogue({"PROY"});

        RestoreSelectedVersion(upkeep.files(), {c.destino, 13, older.date, Stored(older), source});

        if (c.bytes_after == nullptr) {
            EXPECT_FALSE(upkeep.folder().Exists("GONE"));
        } else {
            EXPECT_EQ(upkeep.folder().ReadFile(c.relative), c.bytes_after);
            EXPECT_EQ(upkeep.folder().Modified(c.relative), c.stamp_after);
        }
        EXPECT_EQ(upkeep.FilesBesideCatalogue({"PROY"}), backups_before);
        EXPECT_TRUE(upkeep.Watched().empty());
        EXPECT_TRUE(upkeep.History().empty());
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

TEST(RestoreTest, AnOlderVersionRestoredThenBackedUpIsNamedByItsRowAndKeptByPruning) {
    const LocalStamp first = Local(2014, 7, 5, 9, 30, 47);
    const LocalStamp second = Local(2014, 7, 6, 11, 0, 0);
    const LocalStamp third = Local(2014, 7, 7, 12, 45, 30);
    const LocalStamp edited = Local(2014, 8, 1, 17, 2, 9);
    const std::string a = ".\\BACKUPS\\140705-0930-VENTAS.APP";
    const std::string b = ".\\BACKUPS\\140706-1100-VENTAS.APP";
    const std::string c3 = ".\\BACKUPS\\140707-1245-VENTAS.APP";
    struct Case {
        const char* name;
        std::uint8_t limit_at_last_pass;
        std::vector<std::string> versions_after;
    } const cases[] = {
        {"within the limit the older version stays and restores again", 3, {a, b, c3}},
        // It is the oldest, but the watched file's row records its state: the oldest of the
        // others goes.
        {"a lowered limit keeps it and prunes the next oldest", 2, {a, c3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        upkeep.catalogue().config().CON.TOPE = 3;
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        AddWatchedFile(upkeep.catalogue(), path);
        for (const auto& [bytes, stamp] :
             {std::pair{"first", first}, std::pair{"second", second}, std::pair{"third", third}}) {
            upkeep.folder().WriteFile("PROY/VENTAS.APP", bytes, stamp);
            backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        }
        upkeep.catalogue().config().CON.TOPE = c.limit_at_last_pass;

        RestoreSelectedVersion(upkeep.files(), HistoryRowOf(upkeep, a));

        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "first");
        EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), first);
        // The watched file's row still names the newest copy.
        EXPECT_EQ(upkeep.Watched(),
                  (std::vector<WatchedRow>{{path, 5, third.date, Stored(third)}}));

        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);

        std::vector<std::string> versions;
        for (const HistoryRow& row : upkeep.History()) {
            versions.push_back(row.destino);
        }
        EXPECT_EQ(versions, c.versions_after);
        EXPECT_EQ(upkeep.Watched(),
                  (std::vector<WatchedRow>{{path, 5, first.date, Stored(first)}}));
        EXPECT_EQ(upkeep.folder().Exists("backups/140706-1100-VENTAS.APP"),
                  c.versions_after.size() == 3);

        upkeep.folder().WriteFile("PROY/VENTAS.APP", "edited again", edited);
        RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));

        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "first");
        EXPECT_EQ(upkeep.folder().Modified("PROY/VENTAS.APP"), first);
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// The fault as it was measured: /P1/MAIN.APP and /P2/MAIN.APP both changed at 01:59, then a
// restore of P1 wrote P2's bytes over it. Each now finds its own version through its row.
TEST(RestoreTest, TwoFilesOfOneBaseNameInOneMinuteEachGetTheirOwnBytesBack) {
    const LocalStamp p1_at = Local(2014, 7, 5, 1, 59, 10);
    const LocalStamp p2_at = Local(2014, 7, 5, 1, 59, 20);
    struct Case {
        const char* name;
        std::function<void(WorkingCatalogue&, const std::string& p1, const std::string& p2)>
            restore;
    } const cases[] = {
        {"the selected files",
         [](WorkingCatalogue& upkeep, const std::string& p1, const std::string& p2) {
             RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, p1));
             RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, p2));
         }},
        {"all files",
         [](WorkingCatalogue& upkeep, const std::string&, const std::string&) {
             RestoreAllFiles(upkeep.catalogue(), upkeep.files());
         }},
        {"each version chosen in the history",
         [](WorkingCatalogue& upkeep, const std::string&, const std::string&) {
             for (const HistoryRow& row : upkeep.History()) {
                 RestoreSelectedVersion(upkeep.files(), HistoryRowOf(upkeep, row.destino));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string p1 = upkeep.CataloguePath("P1/MAIN.APP");
        const std::string p2 = upkeep.CataloguePath("P2/MAIN.APP");
        upkeep.folder().WriteFile("P1/MAIN.APP", "P1's work", p1_at);
        upkeep.folder().WriteFile("P2/MAIN.APP", "P2's other work", p2_at);
        AddWatchedFile(upkeep.catalogue(), p1);
        AddWatchedFile(upkeep.catalogue(), p2);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        upkeep.folder().WriteFile("P1/MAIN.APP", "lost", Local(2014, 8, 1, 9, 0, 0));
        upkeep.folder().WriteFile("P2/MAIN.APP", "lost too", Local(2014, 8, 1, 9, 0, 0));

        c.restore(upkeep, p1, p2);

        EXPECT_EQ(upkeep.folder().ReadFile("P1/MAIN.APP"), "P1's work");
        EXPECT_EQ(upkeep.folder().Modified("P1/MAIN.APP"), p1_at);
        EXPECT_EQ(upkeep.folder().ReadFile("P2/MAIN.APP"), "P2's other work");
        EXPECT_EQ(upkeep.folder().Modified("P2/MAIN.APP"), p2_at);
    }
}

TEST(RestoreTest, FindsTheVersionThroughItsRowBeforeItsName) {
    const LocalStamp at = Local(2014, 7, 5, 1, 59, 10);
    const LocalStamp later_in_minute = Local(2014, 7, 5, 1, 59, 40);
    const std::string first = ".\\BACKUPS\\140705-0159-MAIN.APP";
    const std::string numbered = ".\\BACKUPS\\140705-0159~2-MAIN.APP";
    struct Case {
        const char* name;
        const char* row_owner;  // "self", "other" or "" (no row) for the copy under `first`
        bool numbered_row;      // a row of this file names the numbered copy
        LocalStamp recorded;    // the watched file's row
        const char* restored;   // what the working file holds afterwards
    } const cases[] = {
        {"its row names the numbered copy", "other", true, at, "numbered"},
        {"a row of the minute, the file changed again within it", "self", false, later_in_minute,
         "first"},
        {"no row: the minute's first name, as it was stored", "", false, at, "first"},
        {"no row of its own, and another file's names the first name: nothing", "other", false,
         later_in_minute, "working"},
        // Before names were numbered, a second file of the base name changed in the minute was
        // copied over the first one's version and got no row: the copy carries its time.
        {"no row of its own, another file's names the first name, but the copy carries this "
         "file's time to the second",
         "other", false, at, "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("P1/MAIN.APP");
        const std::string other = upkeep.CataloguePath("P2/MAIN.APP");
        upkeep.folder().WriteFile("P1/MAIN.APP", "working", Local(2014, 8, 1, 9, 0, 0));
        upkeep.folder().WriteFile("backups/140705-0159-MAIN.APP", "first", at);
        upkeep.folder().WriteFile("backups/140705-0159~2-MAIN.APP", "numbered", at);
        if (std::string(c.row_owner) == "self") {
            upkeep.AddHistoryRow({path, first, 5, at.date, Stored(at)});
        } else if (std::string(c.row_owner) == "other") {
            upkeep.AddHistoryRow({other, first, 5, at.date, Stored(at)});
        }
        if (c.numbered_row) upkeep.AddHistoryRow({path, numbered, 8, at.date, Stored(at)});
        upkeep.Watch(path, testing_support::LastCopy(5, c.recorded));

        RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));

        EXPECT_EQ(upkeep.folder().ReadFile("P1/MAIN.APP"), c.restored);
    }
}

// POSIX only: making a symbolic link takes a privilege on Windows that tests do not have, and
// wine makes none (it answers that it did).
#ifndef _WIN32
// A working file kept as a symbolic link is restored into the file it points to, through a
// temporary in that file's folder; the link stays a link.
TEST(RestoreTest, RestoresThroughASymbolicLinkIntoTheFileItPointsTo) {
    const LocalStamp at = Local(2014, 7, 5, 9, 30, 47);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        std::string target;  // the file restored, below the working folder
    } const cases[] = {
        {"an absolute link to another folder",
         {{"PROY/VENTAS.APP", "@/REAL/ventas.app"}},
         "REAL/ventas.app"},
        {"a relative link", {{"PROY/VENTAS.APP", "../REAL/ventas.app"}}, "REAL/ventas.app"},
        {"a link to a link",
         {{"PROY/VENTAS.APP", "LINK2.APP"}, {"PROY/LINK2.APP", "@/REAL/ventas.app"}},
         "REAL/ventas.app"},
        {"a link to a file that is gone: the file is made again",
         {{"PROY/VENTAS.APP", "../REAL/gone.app"}},
         "REAL/gone.app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
        upkeep.folder().WriteFile(c.target, "the real file's work", at);
        upkeep.folder().MakeFolder("PROY");
        for (const auto& [link, to] : c.links) {
            const std::string target =
                to.starts_with('@') ? (upkeep.folder().path() / to.substr(2)).string() : to;
            std::filesystem::create_symlink(target, upkeep.folder().path() / link);
        }
        AddWatchedFile(upkeep.catalogue(), path);
        backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
        if (c.target == "REAL/gone.app") {
            std::filesystem::remove(upkeep.folder().path() / c.target);
        } else {
            upkeep.folder().WriteFile(c.target, "edited", Local(2014, 8, 1, 9, 0, 0));
        }

        RestoreSelectedFile(upkeep.catalogue(), upkeep.files(), FilesRowOf(upkeep, path));

        EXPECT_TRUE(std::filesystem::is_symlink(upkeep.folder().path() / "PROY/VENTAS.APP"));
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(upkeep.folder().path() / link)) << link;
        }
        EXPECT_EQ(upkeep.folder().ReadFile(c.target), "the real file's work");
        EXPECT_EQ(upkeep.folder().Modified(c.target), at);
        EXPECT_EQ(upkeep.folder().ReadFile("PROY/VENTAS.APP"), "the real file's work");
        // Nothing else was written: no temporary left, no plain file beside the link.
        std::vector<std::string> real;
        for (const auto& entry :
             std::filesystem::directory_iterator(upkeep.folder().path() / "REAL")) {
            real.push_back(entry.path().filename().string());
        }
        std::sort(real.begin(), real.end());
        EXPECT_EQ(real, (std::vector<std::string>{c.target.substr(5)}));
    }
}
#endif

TEST(RestoreTest, ARestoreWhoseLockCannotBeOpenedForWritingTouchesNothingAndSaysWhy) {
    const LocalStamp at = Local(2014, 7, 5, 9, 30, 47);
    WorkingCatalogue upkeep{{.window_open = true}};
    const std::string path = upkeep.CataloguePath("ventas.app");
    upkeep.folder().WriteFile("ventas.app", "stored", at);
    AddWatchedFile(upkeep.catalogue(), path);
    backup::RunBackupPass(upkeep.catalogue(), upkeep.files(), false);
    upkeep.folder().WriteFile("ventas.app", "the user's work");
    // Another program may be writing the folder, and it cannot be kept out.
    const std::filesystem::path lock = upkeep.folder().path() / "backups/.arcavex.lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    const std::string destino = upkeep.History().at(0).destino;

    const std::vector<std::function<platform::Status()>> restores{
        [&] { return RestoreAllFiles(upkeep.catalogue(), upkeep.files()); },
        [&] {
            return RestoreSelectedFile(upkeep.catalogue(), upkeep.files(),
                                       FilesRowOf(upkeep, path));
        },
        [&] { return RestoreSelectedVersion(upkeep.files(), HistoryRowOf(upkeep, destino)); },
    };
    for (std::size_t i = 0; i < restores.size(); ++i) {
        SCOPED_TRACE(i);
        const platform::Status ran = restores[i]();
        EXPECT_FALSE(ran.ok());
        EXPECT_NE(ran.message().find(".arcavex.lock"), std::string::npos) << ran.message();
        EXPECT_EQ(upkeep.folder().ReadFile("ventas.app"), "the user's work");
    }
}

TEST(RestoreTest, ARestoreRemovesTheTemporariesADeadRestoreNotedBesideWorkingFilesAndNoOthers) {
    WorkingCatalogue upkeep{{.window_open = true}};
    upkeep.folder().MakeFolder("proy");
    const std::string proy = (upkeep.folder().path() / "proy").string();
    {
        platform::IntentJournal journal(backup::kBackupFolder);
        ASSERT_TRUE(journal.Append({"temporaries", ".arcavex-4242-copy0badf00d-", proy}).ok());
    }
    const std::vector<std::string> left{
        // the dead restore's
        ".arcavex-4242-copy0badf00d-0123456789abcdef.tmp",
        // that process's INI rewrite, not a copy's
        ".arcavex-4242-0123456789abcdef.tmp",
        // another process's copy
        ".arcavex-77-copy12345678-0123456789abcdef.tmp",
        // the user's
        "notes.tmp",
    };
    for (const std::string& name : left) upkeep.folder().WriteFile("proy/" + name, "x");

    EXPECT_TRUE(RestoreAllFiles(upkeep.catalogue(), upkeep.files()).ok());

    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(upkeep.folder().Exists("proy/" + left[i]), i != 0) << left[i];
    }
    EXPECT_FALSE(upkeep.folder().Exists("backups/.arcavex.journal"));
}

}  // namespace
}  // namespace restore
