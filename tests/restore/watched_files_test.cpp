// Adding and removing watched files: the name lookup that keeps paths unique, the form and
// values of a new row, the order of several chosen files, and what a removal leaves standing.
#include "restore/restore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "upkeep_fixture.h"

namespace restore {
namespace {

using restore_testing::ArchivosRows;
using restore_testing::HistorialRows;
using restore_testing::UpkeepFixture;
using restore_testing::VersionRow;
using restore_testing::WatchedRow;

// 5 July 2014 at 09:30:47, the moment of the copy the tests' rows name.
const platform::DayNumber kCopyDate = platform::DayNumberFromCivil(2014, 7, 5);
const platform::StoredTime kCopyTime = platform::PackTime(platform::ClockTimeFrom(9, 30, 47, 0));

// A watched file that has been copied once, so that its row holds no zeros.
const WatchedRow kVentas{"C:\\PROY\\VENTAS.APP", 2048, kCopyDate, kCopyTime};

TEST(WatchedFilesTest, AddWatchedFileAddsOnlyPathsTheNameKeyDoesNotFind) {
    struct Case {
        const char* name;
        const char* path;
        std::vector<WatchedRow> rows_after;
    } const cases[] = {
        {"the same path adds nothing and keeps the row's values", "C:\\PROY\\VENTAS.APP",
         {kVentas}},
        {"another letter case adds nothing", "c:\\Proy\\ventas.app", {kVentas}},
        {"trailing blanks add nothing", "C:\\PROY\\VENTAS.APP   ", {kVentas}},
        {"a new path is stored upper-cased, with zeros that mark it never copied",
         "c:\\proy\\año.dct", {kVentas, {"C:\\PROY\\AÑO.DCT", 0, 0, 0}}},
        {"leading blanks count in the lookup and are moved behind the path when stored",
         "  c:\\proy\\ventas.app", {kVentas, {"C:\\PROY\\VENTAS.APP  ", 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpkeepFixture upkeep;
        upkeep.AddWatched(kVentas);

        AddWatchedFile(upkeep.catalogue(), c.path);

        EXPECT_EQ(ArchivosRows(upkeep.archivos()), c.rows_after);
        EXPECT_TRUE(upkeep.shown().empty());
    }
}

TEST(WatchedFilesTest, AddChosenFilesAddsTheFilesNotYetWatchedInTheOrderChosen) {
    UpkeepFixture upkeep;
    upkeep.AddWatched(kVentas);

    AddChosenFiles(upkeep.catalogue(),
                   {"C:\\PROY\\ZETA.DCT", "c:\\proy\\ventas.app", "C:\\PROY\\ALFA.DCT"});

    EXPECT_EQ(ArchivosRows(upkeep.archivos()),
              (std::vector<WatchedRow>{kVentas,
                                       {"C:\\PROY\\ZETA.DCT", 0, 0, 0},
                                       {"C:\\PROY\\ALFA.DCT", 0, 0, 0}}));

    // A cancelled dialog hands over no path at all.
    AddChosenFiles(upkeep.catalogue(), {});
    EXPECT_EQ(ArchivosRows(upkeep.archivos()).size(), 3u);
    EXPECT_TRUE(upkeep.shown().empty());
}

TEST(WatchedFilesTest, RemoveSelectedFileDeletesTheFirstRowOfThatName) {
    const WatchedRow first{"C:\\PROY\\VENTAS.APP", 1, 1, 1};
    const WatchedRow other{"C:\\PROY\\OTRO.APP", 2, 2, 2};
    const WatchedRow twin{"C:\\PROY\\VENTAS.APP  ", 3, 3, 3};
    struct Case {
        const char* name;
        std::optional<std::string> selected;
        std::vector<WatchedRow> rows_after;
    } const cases[] = {
        {"the first of two rows of the name goes, in stored order", "C:\\PROY\\VENTAS.APP",
         {other, twin}},
        {"trailing blanks of the name are ignored", "C:\\PROY\\OTRO.APP    ", {first, twin}},
        {"a name no row holds removes nothing", "C:\\PROY\\NINGUNO.APP", {first, other, twin}},
        {"no selection (an empty files list) removes nothing", std::nullopt,
         {first, other, twin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpkeepFixture upkeep;
        for (const WatchedRow& row : {first, other, twin}) upkeep.AddWatched(row);

        RemoveSelectedFile(upkeep.catalogue(), c.selected);

        EXPECT_EQ(ArchivosRows(upkeep.archivos()), c.rows_after);
    }
}

TEST(WatchedFilesTest, RemovingAndAddingAgainBringsBackANeverCopiedRowBesideTheOldVersions) {
    UpkeepFixture upkeep;
    const std::string path = upkeep.CataloguePath("PROY/VENTAS.APP");
    upkeep.folder().WriteFile("PROY/VENTAS.APP", "working");
    upkeep.folder().WriteFile("backups/140705-0930-VENTAS.APP", "stored");
    upkeep.AddWatched({path, 6, kCopyDate, kCopyTime});
    const VersionRow version{path, ".\\BACKUPS\\140705-0930-VENTAS.APP", 6, kCopyDate, kCopyTime};
    upkeep.AddVersion(version);
    const std::string files_before = upkeep.FilesBesideCatalogue();

    RemoveSelectedFile(upkeep.catalogue(), path);
    EXPECT_TRUE(ArchivosRows(upkeep.archivos()).empty());

    AddWatchedFile(upkeep.catalogue(), path);

    EXPECT_EQ(ArchivosRows(upkeep.archivos()), (std::vector<WatchedRow>{{path, 0, 0, 0}}));
    EXPECT_EQ(HistorialRows(upkeep.historial()), (std::vector<VersionRow>{version}));
    EXPECT_EQ(upkeep.FilesBesideCatalogue(), files_before);
    EXPECT_TRUE(upkeep.shown().empty());
}

}  // namespace
}  // namespace restore
