// The name a new version gets: the minute's first name unless another watched file's version
// or an unknown file holds it, then the minute's numbered names; and two watched files of one
// base name changed in one minute keeping a version each through real passes.
#include "backup/version_owners.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "support/another_user.h"
#include "support/first_layout_catalogue.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::HistoryRow;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogueTest;

// A fixture whose catalogue starts with the window open. Each TEST_F gets a new instance, so rows
// and files carry over between the cases of one test but not from one test to another.
class VersionOwnersTest : public WorkingCatalogueTest {
protected:
    VersionOwnersTest() : WorkingCatalogueTest({.window_open = true}) {}

    // Turns a version's catalogue name into its path under the working folder. The prefix
    // `.\BACKUPS\` is 10 characters long, so `.\BACKUPS\140705-0159-MAIN.APP` gives
    // `backups/140705-0159-MAIN.APP`. The prefix is cut by length and not checked, and a name
    // shorter than 10 characters makes substr throw.
    static std::string FileOf(const std::string& name) { return "backups/" + name.substr(10); }
};

TEST_F(VersionOwnersTest, ChoosesThisStatesVersionOrTheFirstFreeName) {
    const auto modified = Local(2014, 7, 5, 1, 59, 10);
    // The state being copied: 5 bytes, changed at 01:59:10. The files the cases put in place hold
    // "state" or "other", both 5 bytes long, so the size never tells the two apart and the
    // modification time has to.
    const platform::DirectoryEntry entry{5, modified.date, modified.time};
    const std::string p0 = CataloguePath("p0/MAIN.APP");
    const std::string p1 = CataloguePath("p1/MAIN.APP");
    const std::string p2 = CataloguePath("p2/MAIN.APP");
    const std::string p3 = CataloguePath("p3/MAIN.APP");
    // A version's name is made of the date, the hour and minute, and the base name, so 2014-07-05
    // 01:59:10 gives 140705-0159. The seconds are not in it, which is why two states of one minute
    // compete for this name. The numbered names start at ~2.
    const std::string first = ".\\BACKUPS\\140705-0159-MAIN.APP";
    const std::string second = ".\\BACKUPS\\140705-0159~2-MAIN.APP";
    const std::string third = ".\\BACKUPS\\140705-0159~3-MAIN.APP";
    // Eight seconds before `modified` but in the same minute: it leads to the same first name
    // while being another state.
    const auto earlier_in_minute = Local(2014, 7, 5, 1, 59, 2);

    // One history row to add before the choice. Its size and date are the same in every case, so
    // `this_state` changes only the time: 01:59:10 when true, 01:59:02 when false.
    struct Row {
        std::string archivo;
        std::string destino;
        bool this_state = false;  // the row describes the state copied now, else an earlier one
    };
    // What lies in the backup folder under the first name before the choice. The two Lower values
    // put the file there as main.App, to be found although its letter case differs from the name
    // asked for.
    enum class There {
        kNothing,
        kOtherBytes,
        kThisState,
        kFolder,
        kOtherBytesLower,
        kThisStateLower
    };
    // The rows and the file on disk vary independently, because either one alone can take a name:
    // a row whose copy is gone still holds it, and so does a file or folder that no row names. A
    // name already taken is used again only for this file's own state.
    struct Case {
        const char* name;
        std::vector<Row> rows;  // all of the minute
        There at_first;
        // The full DESTINO expected, spelling included. When this state already has a row, its
        // stored spelling comes back, so the lower-case row yields
        // `.\backups\140705-0159-main.app`, while blanks around the name are dropped.
        std::string chosen;
    } const cases[] = {
        {"a free minute gives the first name", {}, There::kNothing, first},
        {"this file's version of the minute holding another state is passed by",
         {{p1, first}},
         There::kOtherBytes,
         second},
        {"this file's row of another state whose copy is gone is passed by",
         {{p1, first}},
         There::kNothing,
         second},
        {"this file's row of this very state is copied over",
         {{p1, first, true}},
         There::kOtherBytes,
         first},
        {"this file's row of this state in other letter case and with blanks",
         {{platform::UpperCase(p1) + "  ", ".\\backups\\140705-0159-main.app", true}},
         There::kOtherBytes,
         ".\\backups\\140705-0159-main.app"},
        {"another file's version is passed by", {{p2, first}}, There::kOtherBytes, second},
        {"another file's row whose copy is gone is passed by",
         {{p2, first}},
         There::kNothing,
         second},
        {"rows of this and another file naming one copy: nobody's alone",
         {{p1, first, true}, {p2, first}},
         There::kOtherBytes,
         second},
        {"rows of a file sorting before this one and of this one naming one copy: nobody's",
         {{p0, first}, {p1, first, true}},
         There::kNothing,
         second},
        {"rows of two other files naming one copy whose file is gone: passed by",
         {{p2, first}, {p3, first}},
         There::kNothing,
         second},
        {"another file's row with blanks around its name, its copy gone: passed by",
         {{p2, "  " + first + "  "}},
         There::kNothing,
         second},
        {"this file's row of this state with blanks around its name is copied over",
         {{p1, "  " + first + "  ", true}},
         There::kOtherBytes,
         first},
        {"a file no row names, of another state, is passed by", {}, There::kOtherBytes, second},
        {"a file no row names that is this very state gets its row", {}, There::kThisState, first},
        {"a folder is passed by", {}, There::kFolder, second},
        {"a file no row names in another letter case, of another state, is passed by",
         {},
         There::kOtherBytesLower,
         second},
        {"a file no row names in another letter case that is this state gets its row",
         {},
         There::kThisStateLower,
         first},
        {"the first free one after several taken",
         {{p2, first}, {p3, second}},
         There::kOtherBytes,
         third},
        {"this file's numbered version of this state is copied over",
         {{p2, first}, {p1, second, true}},
         There::kOtherBytes,
         second},
        {"this file's numbered version of another state is passed by",
         {{p2, first}, {p1, second}},
         There::kOtherBytes,
         third},
        {"a pruned first name is free, but this state's version stays the one",
         {{p1, second, true}},
         There::kNothing,
         second},
    };
    // Differs from the path of `first` only in letter case. Where the file system tells case apart
    // these are two different files, so the clean-up below removes both.
    const std::string lower_first = "backups/140705-0159-main.App";
    // The folder's names asked through its listing, and spelling by spelling as passes ask.
    for (const char* probed : {"", kBackupFolder}) {
        files().ProbeNamesIn(probed);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(probed);
            // Rows go in through the catalogue and files straight onto the disk, both before the
            // owners are made, so that the choice meets them as things left by earlier passes.
            for (const Row& row : c.rows) {
                AddHistoryRow({row.archivo, row.destino, 5, modified.date,
                               Stored(row.this_state ? modified : earlier_in_minute)});
            }
            switch (c.at_first) {
                case There::kNothing: break;
                case There::kOtherBytes:
                    folder().WriteFile(FileOf(first), "other", earlier_in_minute);
                    break;
                case There::kThisState: folder().WriteFile(FileOf(first), "state", modified); break;
                case There::kFolder: folder().MakeFolder(FileOf(first)); break;
                case There::kOtherBytesLower:
                    folder().WriteFile(lower_first, "other", earlier_in_minute);
                    break;
                case There::kThisStateLower:
                    folder().WriteFile(lower_first, "state", modified);
                    break;
            }
            files().BeginOperation();
            // Made anew for each case. The names given out are remembered from one call to the
            // next through this object, so one kept across cases would make the first name look
            // taken in the second case.
            VersionOwners owners(historial());

            EXPECT_EQ(ChooseVersionName(owners, files(), p1, entry), c.chosen);
            // The name is given out: the next file of the base name passes it by.
            const std::string next = ChooseVersionName(owners, files(), p3, entry);
            EXPECT_NE(next, c.chosen);
            EXPECT_FALSE(next.empty());

            // remove_all takes away a file or a whole folder and does nothing when the path is
            // absent, so one call serves every value of There.
            std::filesystem::remove_all(folder().path() / FileOf(first));
            std::filesystem::remove_all(folder().path() / lower_first);
            // Empties the history for the next case, since all cases of both rounds share one
            // catalogue. Set without a key starts a pass over the whole table, and each row has to
            // be read by Next before Delete can remove it.
            historial().Set();
            while (!historial().Eof()) {
                ASSERT_TRUE(historial().Next().ok());
                ASSERT_TRUE(historial().Delete().ok());
            }
        }
    }
}

// The owners are read file by file through the key: rows of other files, many of them, sorting
// before and after, and a row of another minute and day that names the version, all count.
TEST_F(VersionOwnersTest, FindsTheOwnerAmongManyFilesOfTheHistory) {
    const auto modified = Local(2014, 7, 5, 1, 59, 10);
    const auto long_before = Local(2013, 1, 2, 3, 4, 5);
    const platform::DirectoryEntry entry{5, modified.date, modified.time};
    const std::string first = ".\\BACKUPS\\140705-0159-MAIN.APP";
    const std::string second = ".\\BACKUPS\\140705-0159~2-MAIN.APP";
    // 900 rows in all. Each of the 300 files claims the same three names, ~2, ~3 and ~4 of F.APP,
    // so those are held many times over while ~5 is held by nobody. None of them takes a name of
    // MAIN.APP, as the base name differs.
    for (int i = 0; i < 300; ++i) {
        const std::string other = CataloguePath("f" + std::to_string(i) + "/F.APP");
        for (int row = 0; row < 3; ++row) {
            AddHistoryRow({other, ".\\BACKUPS\\140705-0159~" + std::to_string(row + 2) + "-F.APP",
                           5, modified.date, Stored(modified)});
        }
    }
    // The row's own date is 2013-01-02, yet it names a version of 2014-07-05. A search limited to
    // rows of the version's day would miss it and hand out a name that is taken.
    AddHistoryRow({CataloguePath("m/MAIN.APP"), second, 5, long_before.date, Stored(long_before)});
    // An ordinary row whose name agrees with its date: 2013-01-02 03:04 gives 130102-0304. It
    // holds none of the names asked for below, and its path sorts before all the others.
    AddHistoryRow({CataloguePath("a/MAIN.APP"), ".\\BACKUPS\\130102-0304-MAIN.APP", 5,
                   long_before.date, Stored(long_before)});
    // Holds the first name in lower case, from a path that sorts after the one asking, p/MAIN.APP.
    // A search that stopped at the asking file's place in the key would not reach it.
    AddHistoryRow({CataloguePath("z/MAIN.APP"), ".\\backups\\140705-0159-main.app", 5,
                   long_before.date, Stored(long_before)});
    files().BeginOperation();
    VersionOwners owners(historial());

    // OwnerOf only answers and gives nothing out: the same name is asked for two files in a row,
    // and the answer depends on the file. For z the row is its own; for p the same row is another
    // file's.
    EXPECT_EQ(owners.OwnerOf(first, CataloguePath("z/MAIN.APP")), VersionOwners::Owner::kThisFile);
    EXPECT_EQ(owners.OwnerOf(first, CataloguePath("p/MAIN.APP")),
              VersionOwners::Owner::kAnotherFile);
    EXPECT_EQ(owners.OwnerOf(".\\BACKUPS\\140705-0159~2-F.APP", CataloguePath("p/F.APP")),
              VersionOwners::Owner::kAnotherFile);
    EXPECT_EQ(owners.OwnerOf(".\\BACKUPS\\140705-0159~5-F.APP", CataloguePath("p/F.APP")),
              VersionOwners::Owner::kNobody);
    // The first two names are other files', though their rows are of another day.
    EXPECT_EQ(ChooseVersionName(owners, files(), CataloguePath("p/MAIN.APP"), entry),
              ".\\BACKUPS\\140705-0159~3-MAIN.APP");
}

// A path ending in a backslash has nothing after it to build a version name from. The answer is an
// empty string, so callers have to test for it before they use the name as a destination.
TEST_F(VersionOwnersTest, PathWithoutBaseNameGetsNoName) {
    const auto modified = Local(2014, 7, 5, 1, 59, 10);
    VersionOwners owners(historial());
    EXPECT_EQ(ChooseVersionName(owners, files(), "C:\\P\\", {5, modified.date, modified.time}), "");
}

// The lookup prefers a row of the exact time and size, then the first row of the exact time, then
// the earliest row of the same minute. DESTINO holds plain labels here, so each expected value
// says which row was picked and shows that the text comes back as stored.
TEST_F(VersionOwnersTest, RecordedVersionIsTheRowOfTheMinuteAndExactTimeFirst) {
    const std::string p1 = CataloguePath("p1/MAIN.APP");
    const auto at = Local(2014, 7, 5, 1, 59, 30);
    AddHistoryRow({p1, "early", 5, at.date, Stored(Local(2014, 7, 5, 1, 59, 2))});
    AddHistoryRow({p1, "exact", 5, at.date, Stored(at)});
    AddHistoryRow({p1, "exact, other size", 9, at.date, Stored(at)});
    AddHistoryRow({p1, "next minute", 5, at.date, Stored(Local(2014, 7, 5, 2, 0, 0))});
    AddHistoryRow({CataloguePath("p2/MAIN.APP"), "other file", 5, at.date, Stored(at)});
    // Only the date of this stamp is used; the row's time is the empty time, which has to count as
    // 00:00 of that day. A search at 00:00:40 therefore finds it as a row of the same minute.
    const auto midnight = Local(2014, 7, 6, 0, 0, 0);
    AddHistoryRow({p1, "midnight", 5, midnight.date, platform::kEmptyTime});

    // With the rows above, 01:59:30 and size 9 picks "exact, other size", while size 7 fits
    // neither row of that time and falls back to "exact". At 01:59:50 no time matches, so the
    // minute's earliest row, 01:59:02, wins over the closer one of 01:59:30.
    struct Case {
        const char* name;
        std::string path;
        platform::LocalStamp when;
        std::optional<std::string> destino;
        // Stands last so that a case can leave it out. The default is the size of the row labelled
        // "exact", and the cases about size give their own.
        std::uint32_t size = 5;
    } const cases[] = {
        {"the exact time wins", p1, at, "exact"},
        {"of two rows of the exact time, the one of the size", p1, at, "exact, other size", 9},
        {"of two rows of the exact time, the first when neither has the size", p1, at, "exact", 7},
        {"a later time of the minute finds its earliest row", p1, Local(2014, 7, 5, 1, 59, 50),
         "early"},
        {"the key ignores letter case", platform::UpperCase(p1), at, "exact"},
        {"another minute has none", p1, Local(2014, 7, 5, 1, 58, 30), std::nullopt},
        {"another day has none", p1, Local(2014, 7, 4, 1, 59, 30), std::nullopt},
        {"another file has its own", CataloguePath("p2/MAIN.APP"), Local(2014, 7, 5, 1, 59, 0),
         "other file"},
        {"midnight's empty time is in minute 0", p1, Local(2014, 7, 6, 0, 0, 40), "midnight"},
        {"a file without rows has none", CataloguePath("p3/MAIN.APP"), at, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordedVersion(historial(), c.path, c.when.date, c.when.time, c.size),
                  c.destino);
    }
}

// Asks who owns a name and which name is then chosen, over the same rows. A row counts by the
// version it names, whatever its letter case, slashes or surrounding blanks, and a row of another
// file outweighs one of the asking file.
TEST(VersionOwners, TheOwnersOfANameAcrossSpellingsAndFiles) {
    const auto modified = Local(2014, 7, 5, 1, 59, 10);
    const platform::DirectoryEntry entry{5, modified.date, modified.time};
    const std::string first = ".\\BACKUPS\\140705-0159-MAIN.APP";
    const std::string second = ".\\BACKUPS\\140705-0159~2-MAIN.APP";
    // Used only to build paths. The rows and the questions take the same strings from it, so they
    // agree in every case although each case runs on a catalogue of its own.
    testing_support::WorkingCatalogue probe;
    const std::string p1 = probe.CataloguePath("p1/MAIN.APP");
    const std::string p2 = probe.CataloguePath("p2/MAIN.APP");
    // Watched by nobody: a file taken off the list, its copy gone.
    const std::string gone = probe.CataloguePath("gone/MAIN.APP");
    std::string p1_spelled = p1;
    // Replaces the last 8 characters, the length of MAIN.APP, with another letter case and two
    // trailing blanks. The row is still p1's, because ARCHIVO is compared without regard to
    // either.
    p1_spelled.replace(p1_spelled.size() - 8, 8, "main.App  ");

    using Owner = VersionOwners::Owner;
    // `owner` and `chosen` are separate expectations, since owning a name does not mean getting it
    // again: a name held by this file's older state is passed by just like another file's. A text
    // that is not a version name counts as held even with no rows at all.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;  // ARCHIVO, DESTINO
        std::string asked;
        Owner owner;         // of `asked`, for p1
        std::string chosen;  // for p1's new state
    } const cases[] = {
        {"no row names it", {}, first, Owner::kNobody, first},
        {"this file's row, in another spelling of the folder and the name",
         {{p1, "./backups/140705-0159-main.app"}},
         first,
         Owner::kThisFile,
         second},
        {"this file's row with blanks around, its path in other letter case",
         {{p1_spelled, "  .\\Backups\\140705-0159-Main.App  "}},
         first,
         Owner::kThisFile,
         second},
        {"another file's row", {{p2, first}}, first, Owner::kAnotherFile, second},
        {"rows of this file and of another",
         {{p1, first}, {p2, ".\\backups\\140705-0159-main.app"}},
         first,
         Owner::kAnotherFile,
         second},
        {"a row of a file taken off the list whose copy is gone",
         {{gone, first}},
         first,
         Owner::kAnotherFile,
         second},
        {"a row of a file of another base name",
         {{probe.CataloguePath("x/OTHER.APP"), first}},
         first,
         Owner::kAnotherFile,
         second},
        {"a path outside the backup folder with the version's name",
         {{p2, "C:\\ELSEWHERE\\140705-0159-MAIN.APP"},
          {p2, ".\\BACKUPS\\OLD\\140705-0159-MAIN.APP"}},
         first,
         Owner::kNobody,
         first},
        {"the minute's numbered name is another's, the first is free",
         {{p2, second}},
         first,
         Owner::kNobody,
         first},
        {"what is not a version name is held",
         {},
         ".\\BACKUPS\\NOTES.TXT",
         Owner::kAnotherFile,
         first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::WorkingCatalogue upkeep{{.window_open = true}};
        // Four days before the new state, and the rows are 9 bytes against its 5. None of them
        // describes the state being copied, which is why the cases of Owner::kThisFile still
        // expect the second name.
        const auto before = Local(2014, 7, 1, 8, 0, 0);
        for (const auto& [archivo, destino] : c.rows) {
            upkeep.AddHistoryRow({archivo, destino, 9, before.date, Stored(before)});
        }
        upkeep.files().BeginOperation();
        VersionOwners owners(upkeep.historial());
        EXPECT_EQ(owners.OwnerOf(c.asked, p1), c.owner);
        // Asked after OwnerOf: on a history of the present layout the owners count as read in
        // full, in contrast to the first-layout history below that can only be read.
        EXPECT_TRUE(owners.read_whole());
        // A second object, so that the choice begins with nothing asked or given out before it, as
        // at the start of a pass.
        VersionOwners for_the_name(upkeep.historial());
        EXPECT_EQ(ChooseVersionName(for_the_name, upkeep.files(), p1, entry), c.chosen);
    }
}

// Rows written by the first layout's program, naming versions of other files in the spellings
// it left, whose copies are gone: the pass brings the history to this layout and names its
// version past every one of them.
TEST(VersionOwners, APassOverAFirstLayoutHistoryKeepsAwayFromItsNames) {
    testing_support::WorkingCatalogue upkeep;
    const auto before = Local(2014, 7, 1, 8, 0, 0);
    const auto at = Local(2014, 7, 5, 1, 59, 10);
    // Three rows hold the first name, ~2 and ~3, each in a different spelling. The fourth names ~4
    // but in C:\ELSEWHERE, outside the backup folder, so it holds nothing and ~4 is the first free
    // name.
    const std::vector<testing_support::FirstLayoutHistoryRow> old_rows = {
        {upkeep.CataloguePath("p2/MAIN.APP"), ".\\BACKUPS\\140705-0159-MAIN.APP", 9, before.date,
         Stored(before)},
        {upkeep.CataloguePath("gone/MAIN.APP"), "./backups/140705-0159~2-main.app", 9, before.date,
         Stored(before)},
        {upkeep.CataloguePath("p2/main.app") + " ", "  .\\Backups\\140705-0159~3-Main.App  ", 9,
         before.date, Stored(before)},
        {upkeep.CataloguePath("p3/MAIN.APP"), "C:\\ELSEWHERE\\140705-0159~4-MAIN.APP", 9,
         before.date, Stored(before)},
    };
    // Written before the window opens and the pass runs, so that they meet a history that is still
    // of the first layout.
    testing_support::WriteFirstLayoutHistory(upkeep.folder().path() / "backups/HISTORIAL_NUEVO.TPS",
                                             old_rows);
    const std::string p1 = upkeep.CataloguePath("p1/MAIN.APP");
    upkeep.folder().WriteFile("p1/main.app", "P1", at);
    upkeep.Watch(p1);
    upkeep.OpenAsMainWindow(20);

    RunBackupPass(upkeep.catalogue(), upkeep.files(), false);

    // The old rows have to come through exactly as written, blanks and letter case included, with
    // the new one after them. Its size is 2 because the file holds "P1".
    std::vector<HistoryRow> expected;
    expected.reserve(old_rows.size() + 1);
    for (const auto& row : old_rows) {
        expected.push_back({row.archivo, row.destino, row.size, row.date, row.time});
    }
    expected.push_back({p1, ".\\BACKUPS\\140705-0159~4-MAIN.APP", 2, at.date, Stored(at)});
    EXPECT_EQ(upkeep.History(), expected);
    // Only the new copy is there, since none of the old rows ever had one. The names ~1 to ~3
    // would look free on disk, and the rows alone keep the pass away from them.
    EXPECT_EQ(upkeep.BackupFolder(), "140705-0159~4-MAIN.APP (2)\n");
    EXPECT_TRUE(upkeep.messages().shown.empty());
    EXPECT_EQ(testing_support::QueryFile(upkeep.folder().path() / "backups/HISTORIAL_NUEVO.TPS",
                                         "PRAGMA user_version"),
              "2");
}

// Where the history is of the first layout and can only be read, what it holds is unknown:
// every version name is held, and a dead pruning's finishing does nothing on its word.
TEST(VersionOwners, AFirstLayoutHistoryThatCanOnlyBeReadHoldsEveryName) {
    testing_support::WorkingCatalogue upkeep;
    const auto before = Local(2014, 7, 1, 8, 0, 0);
    testing_support::WriteFirstLayoutHistory(
        upkeep.folder().path() / "backups/HISTORIAL_NUEVO.TPS",
        {{upkeep.CataloguePath("p2/MAIN.APP"), ".\\BACKUPS\\140705-0159-MAIN.APP", 9, before.date,
          Stored(before)}});
    // The folder is opened to every user first and the history file made read-only last, so the
    // other user can reach the file but not write to it.
    testing_support::OpenToEveryUser(upkeep.folder().path());
    testing_support::MakeReadOnly(upkeep.folder().path() / "backups/HISTORIAL_NUEVO.TPS");
    const std::string p1 = upkeep.CataloguePath("p1/MAIN.APP");

    std::string why_not;
    // What the other user sees comes back as one text and is checked out here. When no answer can
    // be had, `why_not` carries the reason and the test is skipped instead of failing.
    const std::optional<std::string> seen = testing_support::AsAnotherUser(
        [&p1] {
            testing_support::RecordingSink sink;
            platform::ErrorManager errors(sink, "ABCError.Log", [](int) {});
            catalogue::Catalogue catalogue(errors);
            const catalogue::OpenSet tables{&catalogue.historial()};
            VersionOwners owners(catalogue.historial());
            const auto named = owners.OwnerOf(".\\BACKUPS\\140705-0159-MAIN.APP", p1);
            // No row names ~2, so a history that could be read in full would answer kNobody. Here
            // it has to count as held, because a wrong "free" could let a copy overwrite another
            // file's version.
            const auto free = owners.OwnerOf(".\\BACKUPS\\140705-0159~2-MAIN.APP", p1);
            return std::to_string(named == VersionOwners::Owner::kAnotherFile) +
                   std::to_string(free == VersionOwners::Owner::kAnotherFile) +
                   std::to_string(owners.read_whole()) + " " + std::to_string(sink.shown.size());
        },
        why_not);
    if (!seen) GTEST_SKIP() << why_not;
    EXPECT_EQ(*seen, "110 1");  // held, held, not read whole; the one notice: "Access Denied"
}

// The fault as it was measured: P1 and P2 both changed at 01:59 left one file holding P2's bytes
// and one row saying it was P1's.
TEST_F(VersionOwnersTest, TwoFilesOfOneBaseNameInOneMinuteKeepAVersionEach) {
    // Ten seconds apart within 01:59, so both files ask for the same first name. The contents are
    // 6 bytes now and 7 in the second round, which lets size and time both tell the states apart.
    const auto p1_at = Local(2014, 7, 5, 1, 59, 10);
    const auto p2_at = Local(2014, 7, 5, 1, 59, 20);
    const std::string p1 = CataloguePath("p1/MAIN.APP");
    const std::string p2 = CataloguePath("p2/MAIN.APP");
    folder().WriteFile("p1/main.app", "P1 one", p1_at);
    folder().WriteFile("p2/main.app", "P2 one", p2_at);
    Watch(p1);
    Watch(p2);
    OpenAsMainWindow(20);

    RunBackupPass(catalogue(), files(), false);

    const std::string first = ".\\BACKUPS\\140705-0159-MAIN.APP";
    const std::string second = ".\\BACKUPS\\140705-0159~2-MAIN.APP";
    EXPECT_EQ(History(), (std::vector<HistoryRow>{{p1, first, 6, p1_at.date, Stored(p1_at)},
                                                  {p2, second, 6, p2_at.date, Stored(p2_at)}}));
    EXPECT_EQ(folder().ReadFile(FileOf(first)), "P1 one");
    EXPECT_EQ(folder().ReadFile(FileOf(second)), "P2 one");

    // Each changed again within the minute: each new state gets a version and a row of its own,
    // and the first states stay as they were stored.
    const auto p1_later = Local(2014, 7, 5, 1, 59, 40);
    const auto p2_later = Local(2014, 7, 5, 1, 59, 50);
    folder().WriteFile("p1/main.app", "P1 two!", p1_later);
    folder().WriteFile("p2/main.app", "P2 two!", p2_later);
    RunBackupPass(catalogue(), files(), false);

    const std::string third = ".\\BACKUPS\\140705-0159~3-MAIN.APP";
    const std::string fourth = ".\\BACKUPS\\140705-0159~4-MAIN.APP";
    // In the second round p1 passes by its own first version, which holds another state, then p2's
    // ~2, and takes ~3. That name is then taken as well, so p2 goes on to ~4.
    EXPECT_EQ(History(),
              (std::vector<HistoryRow>{{p1, first, 6, p1_at.date, Stored(p1_at)},
                                       {p2, second, 6, p2_at.date, Stored(p2_at)},
                                       {p1, third, 7, p1_later.date, Stored(p1_later)},
                                       {p2, fourth, 7, p2_later.date, Stored(p2_later)}}));
    EXPECT_EQ(folder().ReadFile(FileOf(first)), "P1 one");
    EXPECT_EQ(folder().ReadFile(FileOf(second)), "P2 one");
    EXPECT_EQ(folder().ReadFile(FileOf(third)), "P1 two!");
    EXPECT_EQ(folder().ReadFile(FileOf(fourth)), "P2 two!");
    // The watched list keeps the size and time of the state last copied, so each file still has
    // one row here however many versions it has in the history.
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{p1, 7, p1_later.date, Stored(p1_later)},
                                                  {p2, 7, p2_later.date, Stored(p2_later)}}));

    // "Copia TODO" of the unchanged files copies each state again under its own version: no
    // row is added.
    const std::vector<HistoryRow> rows = History();
    RunBackupPass(catalogue(), files(), true);
    EXPECT_EQ(History(), rows);
    EXPECT_EQ(BackupFolder(),
              "140705-0159-MAIN.APP (6)\n140705-0159~2-MAIN.APP (6)\n"
              "140705-0159~3-MAIN.APP (7)\n140705-0159~4-MAIN.APP (7)\n");
}

// A copy whose row was never written (an insert that failed) is that file's, once the file is
// still in the state the copy holds: the next pass gives it its row instead of a second copy.
TEST_F(VersionOwnersTest, CopyWithoutItsRowGetsItsRowFromTheNextPass) {
    const auto at = Local(2014, 7, 5, 1, 59, 10);
    const std::string p1 = CataloguePath("p1/MAIN.APP");
    folder().WriteFile("p1/main.app", "P1 one", at);
    // The same size and time as the watched file, which is what marks this copy as holding its
    // present state. With another time it would be an unknown file, and the pass would go on to
    // ~2.
    folder().WriteFile("backups/140705-0159-MAIN.APP", "P1 one", at);
    Watch(p1);
    OpenAsMainWindow(20);

    RunBackupPass(catalogue(), files(), false);

    EXPECT_EQ(History(), (std::vector<HistoryRow>{
                             {p1, ".\\BACKUPS\\140705-0159-MAIN.APP", 6, at.date, Stored(at)}}));
    EXPECT_EQ(BackupFolder(), "140705-0159-MAIN.APP (6)\n");
}

}  // namespace
}  // namespace backup
