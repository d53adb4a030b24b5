// Adding and removing watched files: the name lookup that keeps paths unique, the form and
// values of a new row, the order of several chosen files, and what a removal leaves standing.
#include "restore/watched_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/working_catalogue.h"

namespace restore {
namespace {

using testing_support::HistoryRow;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogue;

// 5 July 2014 at 09:30:47, the moment of the copy the tests' rows name.
const platform::DayNumber kCopyDate = platform::DayNumberFromCivil(2014, 7, 5);
const platform::StoredTime kCopyTime = platform::PackTime(platform::ClockTimeFrom(9, 30, 47, 0));

// A watched file that has been copied once, so that its row holds no zeros.
const WatchedRow kVentas{"C:\\PROY\\VENTAS.APP", 2048, kCopyDate, kCopyTime};

// The lookup ignores letter case and trailing blanks but not leading ones. The last case therefore
// misses the existing row and then stores the path with its two blanks moved to the end, which
// leaves two rows whose names differ only in trailing blanks.
TEST(WatchedFilesTest, AddWatchedFileAddsOnlyPathsTheNameKeyDoesNotFind) {
    struct Case {
        const char* name;
        const char* path;
        std::vector<WatchedRow> rows_after;
    } const cases[] = {
        {"the same path adds nothing and keeps the row's values",
         "C:\\PROY\\VENTAS.APP",
         {kVentas}},
        {"another letter case adds nothing", "c:\\Proy\\ventas.app", {kVentas}},
        {"trailing blanks add nothing", "C:\\PROY\\VENTAS.APP   ", {kVentas}},
        {"a new path is stored upper-cased, with zeros that mark it never copied",
         "c:\\proy\\año.dct",
         {kVentas, {"C:\\PROY\\AÑO.DCT", 0, 0, 0}}},
        {"leading blanks count in the lookup and are moved behind the path when stored",
         "  c:\\proy\\ventas.app",
         {kVentas, {"C:\\PROY\\VENTAS.APP  ", 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        // The existing row holds a size, date and time other than zero, so an add that overwrote
        // it with a fresh row would show in the comparison below.
        upkeep.Watch(kVentas);

        AddWatchedFile(upkeep.catalogue(), c.path);

        EXPECT_EQ(upkeep.Watched(), c.rows_after);
        // A path that is already watched is passed over silently: the user gets no message about
        // it.
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// ZETA is chosen before ALFA and must stay before it, so a sorted result would fail. The path
// between them is already watched in another letter case and is skipped without stopping the rest.
TEST(WatchedFilesTest, AddChosenFilesAddsTheFilesNotYetWatchedInTheOrderChosen) {
    WorkingCatalogue upkeep{{.window_open = true}};
    upkeep.Watch(kVentas);

    AddChosenFiles(upkeep.catalogue(),
                   {"C:\\PROY\\ZETA.DCT", "c:\\proy\\ventas.app", "C:\\PROY\\ALFA.DCT"});

    EXPECT_EQ(upkeep.Watched(),
              (std::vector<WatchedRow>{
                  kVentas, {"C:\\PROY\\ZETA.DCT", 0, 0, 0}, {"C:\\PROY\\ALFA.DCT", 0, 0, 0}}));

    // A cancelled dialog hands over no path at all.
    AddChosenFiles(upkeep.catalogue(), {});
    EXPECT_EQ(upkeep.Watched().size(), 3u);
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

// Names are matched without their trailing blanks, so "first" and "twin" count as the same name.
// One removal takes one row, the earlier in stored order, and leaves the other.
TEST(WatchedFilesTest, RemoveSelectedFileDeletesTheFirstRowOfThatName) {
    // The values 1, 2 and 3 tell the rows apart, so the test can see which of the two like-named
    // rows went.
    const WatchedRow first{"C:\\PROY\\VENTAS.APP", 1, 1, 1};
    const WatchedRow other{"C:\\PROY\\OTRO.APP", 2, 2, 2};
    const WatchedRow twin{"C:\\PROY\\VENTAS.APP  ", 3, 3, 3};
    struct Case {
        const char* name;
        // An empty optional stands for no selection, which is different from a name that no row
        // holds; both must leave the rows alone.
        std::optional<std::string> selected;
        std::vector<WatchedRow> rows_after;
    } const cases[] = {
        {"the first of two rows of the name goes, in stored order",
         "C:\\PROY\\VENTAS.APP",
         {other, twin}},
        {"trailing blanks of the name are ignored", "C:\\PROY\\OTRO.APP    ", {first, twin}},
        {"a name no row holds removes nothing", "C:\\PROY\\NINGUNO.APP", {first, other, twin}},
        {"no selection (an empty files list) removes nothing", std::nullopt, {first, other, twin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingCatalogue upkeep{{.window_open = true}};
        // The order of these calls is the stored order that the expected rows rely on.
        for (const WatchedRow& row : {first, other, twin}) upkeep.Watch(row);

        RemoveSelectedFile(upkeep.catalogue(), c.selected);

        EXPECT_EQ(upkeep.Watched(), c.rows_after);
    }
}

// Removing a watched file deletes its row and nothing else: the history row, the stored version
// and the working file stay. Adding the path again does not take the old values back from the
// history, so the new row starts with zeros.
TEST(WatchedFilesTest, RemovingAndAddingAgainBringsBackANeverCopiedRowBesideTheOldVersions) {
    WorkingCatalogue upkeep{{.window_open = true}};
    const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
    upkeep.folder().WriteFile("PROY/VENTAS.APP", "working");
    upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "stored");
    // Size 6 is the length of "stored", the version's bytes; the working file has 7 by now.
    upkeep.Watch({path, 6, kCopyDate, kCopyTime});
    const HistoryRow version{path, ".\\BACKUPS\\140705-0930-VENTAS.APP", 6, kCopyDate, kCopyTime};
    upkeep.AddHistoryRow(version);
    // Taken before the removal, so that the comparison at the end covers both the removal and the
    // adding.
    const std::string files_before = upkeep.FilesBesideCatalogue();

    RemoveSelectedFile(upkeep.catalogue(), path);
    // Checked between the two steps, so that a failed removal is not mistaken for a fault of the
    // adding.
    EXPECT_TRUE(upkeep.Watched().empty());

    AddWatchedFile(upkeep.catalogue(), path);

    EXPECT_EQ(upkeep.Watched(), (std::vector<WatchedRow>{{path, 0, 0, 0}}));
    EXPECT_EQ(upkeep.History(), (std::vector<HistoryRow>{version}));
    EXPECT_EQ(upkeep.FilesBesideCatalogue(), files_before);
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

}  // namespace
}  // namespace restore
