// Reading the window's lists a page at a time: every row once and in key order, across
// pages, with duplicate names and with other scans of the same table in between; the history
// of one path found through the key, exactly as the filter names it.
#include "catalogue/list_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/catalogue_fixture.h"

namespace catalogue {
namespace {

class ListRowsTest : public ::testing::Test {
protected:
    ListRowsTest() : tables_({&fixture_.catalogue.archivos(), &fixture_.catalogue.historial()}) {}

    void Watch(const std::string& archivo) {
        catalogue::Archivos& archivos = fixture_.catalogue.archivos();
        archivos.Clear();
        archivos.ARC.ARCHIVO = archivo;
        ASSERT_TRUE(archivos.Add().ok());
    }
    void AddVersion(const std::string& archivo, const std::string& destino,
                    platform::DayNumber date, platform::StoredTime time) {
        catalogue::Historial& historial = fixture_.catalogue.historial();
        historial.Clear();
        historial.HIS = {archivo, destino, 1, date, time};
        ASSERT_TRUE(historial.Add().ok());
    }

    // Every page of `count` rows, the names joined; a scan of ARCHIVOS in stored order
    // between pages, as an operation of the window would run.
    std::vector<std::string> AllFiles(std::size_t count) {
        std::vector<std::string> names;
        std::optional<ListCursor> after;
        do {
            const ListPage<FilesListRow> page = ReadFilesPage(fixture_.catalogue, after, count);
            EXPECT_LE(page.rows.size(), count);
            for (const FilesListRow& row : page.rows) names.push_back(row.archivo.str());
            after = page.next;
            fixture_.catalogue.archivos().Set();
            fixture_.catalogue.archivos().Next();
        } while (after);
        return names;
    }
    std::vector<std::string> AllVersions(const std::string& filtro, std::size_t count) {
        std::vector<std::string> destinos;
        std::optional<ListCursor> after;
        do {
            const ListPage<HistoryListRow> page =
                ReadHistoryPage(fixture_.catalogue, filtro, after, count);
            for (const HistoryListRow& row : page.rows) destinos.push_back(row.destino.str());
            after = page.next;
        } while (after);
        return destinos;
    }

    testing_support::CatalogueFixture fixture_;
    catalogue::OpenSet tables_;
};

TEST_F(ListRowsTest, FilesComeInNameOrderOnceEachWhateverThePageSize) {
    for (const char* name :
         {"/P/C.APP", "/P/a.app", "/P/B.APP", "/P/A.APP", "/P/D.APP", "/P/B.APP"}) {
        Watch(name);
    }
    const std::vector<std::string> expected{"/P/a.app", "/P/A.APP", "/P/B.APP",
                                            "/P/B.APP", "/P/C.APP", "/P/D.APP"};
    for (std::size_t count : {1u, 2u, 5u, 6u, 64u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(AllFiles(count), expected);
    }
}

TEST_F(ListRowsTest, AnEmptyTableGivesOneEmptyPage) {
    const ListPage<FilesListRow> page = ReadFilesPage(fixture_.catalogue, std::nullopt, 64);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_FALSE(page.next);
}

TEST_F(ListRowsTest, TheHistoryOfOnePathComesOldestFirstAndOnlyAsTheFilterNamesIt) {
    const auto at = [](int hours) {
        return platform::PackTime(platform::ClockTimeFrom(hours, 0, 0, 0));
    };
    AddVersion("/P/B.APP", "B", 100, at(9));
    AddVersion("/P/A.APP", "A3", 101, at(8));
    AddVersion("/P/A.APP", "A1", 100, at(9));
    AddVersion("/P/a.app", "lower", 100, at(10));  // the same file in the key, not in the filter
    AddVersion("/P/A.APP", "A2", 100, at(11));
    AddVersion("/P/A.APP", "A2bis", 100, at(11));  // the same date and time
    AddVersion("/P/A.APPX", "other", 100, at(9));
    for (std::size_t count : {1u, 2u, 64u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(AllVersions("/P/A.APP", count),
                  (std::vector<std::string>{"A1", "A2", "A2bis", "A3"}));
    }
    EXPECT_TRUE(AllVersions("", 64).empty());
    EXPECT_TRUE(AllVersions("/P/NONE.APP", 64).empty());
}

}  // namespace
}  // namespace catalogue
