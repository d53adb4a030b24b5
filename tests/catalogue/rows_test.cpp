// Row operations over real catalogue files: keys and their orders, scans, deletes during a
// scan, clearing in both modes.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "support/catalogue_fixture.h"

namespace catalogue {
namespace {

using testing_support::CatalogueFixture;

// The three values that order a row in INDARCHIVO. AddVersion makes up the other text field from
// them.
struct Version {
    std::string archivo;
    DayNumber date;
    StoredTime time;
};

// Clear comes first so that no field of an earlier row is stored with the new path. A failed
// assertion here ends this helper but not the test that called it.
void AddWatched(Archivos& archivos, const std::string& path) {
    archivos.Clear();
    archivos.ARC.ARCHIVO = path;
    ASSERT_TRUE(archivos.Add().ok());
}

// DESTINO is built from the date and the path so that the column has some text: date 5 and
// C:\X.APP give .\BACKUPS\5C:\X.APP. Two equal versions therefore get equal rows, which the test
// of duplicates relies on.
void AddVersion(Historial& historial, const Version& version) {
    historial.Clear();
    historial.HIS.ARCHIVO = version.archivo;
    historial.HIS.DESTINO = ".\\BACKUPS\\" + std::to_string(version.date) + version.archivo;
    historial.HIS.DATE = version.date;
    historial.HIS.TIME = version.time;
    ASSERT_TRUE(historial.Add().ok());
}

// Returns the paths of a whole scan, in key order or stored order. It moves the manager's scan and
// overwrites its row buffer, so a test cannot call it in the middle of a scan of the same manager
// and then go on. Clear matters for the key order, because a keyed Set starts from the values in
// the buffer; a path left there would skip the rows before it.
std::vector<std::string> ScanArchivos(Archivos& archivos, bool by_key) {
    std::vector<std::string> names;
    archivos.Clear();
    EXPECT_TRUE((by_key ? archivos.Set(Archivos::INDICE) : archivos.Set()).ok());
    while (!archivos.Eof()) {
        EXPECT_TRUE(archivos.Next().ok());
        names.push_back(archivos.ARC.ARCHIVO.str());
    }
    return names;
}

class RowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The casts give both pointers the common base type, without which the braced list has no
        // single element type to deduce.
        for (TableManager* table :
             {static_cast<TableManager*>(&archivos()), static_cast<TableManager*>(&historial())}) {
            table->OpenTable();
        }
    }
    Archivos& archivos() { return fixture.catalogue.archivos(); }
    Historial& historial() { return fixture.catalogue.historial(); }
    CatalogueFixture fixture;
};

// Six rows give four values. The two spellings of C:\A\X.APP, one in lower case and one with
// trailing blanks, count as one file and come back in upper case without the blanks. The empty
// path is a value too, and sorts first.
TEST_F(RowsTest, LeadingKeyValuesAreEachFileOnceInKeyOrderInAndOutOfATransaction) {
    for (const Version& version : std::vector<Version>{{"C:\\B\\X.APP", 5, 1},
                                                       {"c:\\a\\x.app", 5, 1},
                                                       {"C:\\A\\X.APP  ", 6, 2},
                                                       {"C:\\B\\X.APP", 4, 9},
                                                       {"C:\\A\\X.APP2", 1, 1},
                                                       {"", 1, 1}}) {
        AddVersion(historial(), version);
    }
    const std::vector<std::string> expected = {"", "C:\\A\\X.APP", "C:\\A\\X.APP2", "C:\\B\\X.APP"};
    std::vector<std::string> keys;
    // The vector is passed again in the later calls and still compared with the whole list, so
    // each call must replace its contents rather than add to them.
    ASSERT_TRUE(historial().LeadingKeyValues(Historial::INDARCHIVO, keys));
    EXPECT_EQ(keys, expected);

    // Inside a transaction of the caller's, its rows too.
    ASSERT_TRUE(historial().BeginTransaction().ok());
    AddVersion(historial(), {"C:\\C\\Y.APP", 1, 1});
    ASSERT_TRUE(historial().LeadingKeyValues(Historial::INDARCHIVO, keys));
    std::vector<std::string> with_new = expected;
    with_new.push_back("C:\\C\\Y.APP");
    EXPECT_EQ(keys, with_new);
    // The new path was visible inside the transaction and must go with it, so the next call gives
    // the first list again.
    historial().Rollback();
    ASSERT_TRUE(historial().LeadingKeyValues(Historial::INDARCHIVO, keys));
    EXPECT_EQ(keys, expected);
}

TEST_F(RowsTest, IndiceFoldsCaseIncludingLatin1Letters) {
    AddWatched(archivos(), "C:\\PROY\\AÑO.APP");
    AddWatched(archivos(), "C:\\PROY\\VENTAS.APP");
    struct Case {
        const char* name;
        const char* lookup;
        // Holds the spelling of the stored row, which can differ from the text looked up.
        const char* found;  // nullptr: no row
    } const cases[] = {
        {"same text", "C:\\PROY\\VENTAS.APP", "C:\\PROY\\VENTAS.APP"},
        {"lower case finds upper case", "c:\\proy\\ventas.app", "C:\\PROY\\VENTAS.APP"},
        {"ñ finds Ñ", "c:\\proy\\año.app", "C:\\PROY\\AÑO.APP"},
        {"trailing blanks are ignored", "C:\\PROY\\VENTAS.APP   ", "C:\\PROY\\VENTAS.APP"},
        {"leading blanks count", " C:\\PROY\\VENTAS.APP", nullptr},
        {"n is not ñ", "C:\\PROY\\ANO.APP", nullptr},
        {"empty path is never found", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        archivos().Clear();
        archivos().ARC.ARCHIVO = c.lookup;
        const platform::Status status = archivos().Get(Archivos::INDICE);
        // The status and the error text must agree: a row found leaves the text empty, and a miss
        // sets it.
        EXPECT_EQ(status.ok(), c.found != nullptr);
        EXPECT_EQ(archivos().ErrorText().empty(), c.found != nullptr);
        if (c.found) {
            EXPECT_EQ(archivos().ARC.ARCHIVO.str(), c.found);
        }
    }
}

TEST_F(RowsTest, EmptyRowsAreLeftOutOfIndiceButNotOutOfStoredOrder) {
    AddWatched(archivos(), "C:\\B.APP");
    AddWatched(archivos(), "");
    AddWatched(archivos(), "c:\\a.app");
    EXPECT_EQ(ScanArchivos(archivos(), false),
              (std::vector<std::string>{"C:\\B.APP", "", "c:\\a.app"}));
    // Sorted with case folded, a comes before B. A comparison of plain bytes would put C:\B.APP
    // first, since an upper-case C is lower than a lower-case c. The row with the empty path is
    // missing here, yet Records counts it.
    EXPECT_EQ(ScanArchivos(archivos(), true), (std::vector<std::string>{"c:\\a.app", "C:\\B.APP"}));
    EXPECT_EQ(archivos().Records(), 3);
}

TEST_F(RowsTest, IndarchivoRunsFromOldestToNewestWithinEachPath) {
    const platform::StoredTime nine = platform::PackTime(platform::ClockTimeFrom(9, 0, 0, 0));
    const platform::StoredTime ten = platform::PackTime(platform::ClockTimeFrom(10, 0, 0, 0));
    const platform::StoredTime midday = platform::PackTime(platform::ClockTimeFrom(12, 0, 0, 0));
    // Added out of order, in several letter cases.
    AddVersion(historial(), {"C:\\P\\X.APP", 77990, nine});
    AddVersion(historial(), {"C:\\P\\Y.APP", 77000, nine});
    AddVersion(historial(), {"c:\\p\\x.app", 77986, midday});
    AddVersion(historial(), {"C:\\P\\X.APP", 77986, ten});
    AddVersion(historial(), {"C:\\P\\X.APP", 77986, platform::kEmptyTime});

    // Set starts at the first key not below the buffer's values. With the path filled in, both a
    // zero and a lowest date lie before the earliest version, so either way of clearing must give
    // the whole history.
    for (const ClearMode mode : {ClearMode::kZero, ClearMode::kLowest}) {
        SCOPED_TRACE(mode == ClearMode::kZero ? "cleared to zero" : "cleared to lowest");
        historial().Clear(mode);
        // Filled in after Clear, which would empty it again.
        historial().HIS.ARCHIVO = "C:\\P\\X.APP";
        ASSERT_TRUE(historial().Set(Historial::INDARCHIVO).ok());
        std::vector<std::pair<DayNumber, StoredTime>> seen;
        while (!historial().Eof()) {
            ASSERT_TRUE(historial().Next().ok());
            // Set fixes where the scan starts, not where it ends: after the last version of X.APP
            // it runs on into Y.APP, and the caller has to stop. The path is folded before
            // comparing because one of the versions was added in lower case.
            if (!platform::EqualIgnoringTrailingBlanks(
                    platform::UpperCase(historial().HIS.ARCHIVO.view()), "C:\\P\\X.APP")) {
                break;
            }
            seen.emplace_back(historial().HIS.DATE, historial().HIS.TIME);
        }
        // Date first, then time: an empty time comes before ten o'clock on the same day, and the
        // nine o'clock of a later day comes last. The row added as c:\p\x.app takes its place
        // among the others.
        EXPECT_EQ(
            seen,
            (std::vector<std::pair<DayNumber, StoredTime>>{
                {77986, platform::kEmptyTime}, {77986, ten}, {77986, midday}, {77990, nine}}));
    }
}

TEST_F(RowsTest, ClearInLowestModeSetsNumbersToTheirLowestValues) {
    historial().HIS.ARCHIVO = "X";
    historial().HIS.SIZE = 7;
    historial().HIS.DATE = 5;
    historial().Clear(ClearMode::kLowest);
    EXPECT_TRUE(historial().HIS.ARCHIVO.empty());
    // DATE is signed, so its lowest value is negative, while the unsigned SIZE goes from 7 to 0. A
    // plain Clear then sets the date to 0.
    EXPECT_EQ(historial().HIS.DATE, INT32_MIN);
    EXPECT_EQ(historial().HIS.SIZE, 0u);
    historial().Clear();
    EXPECT_EQ(historial().HIS.DATE, 0);
}

// The key allows duplicates, so both equal rows are stored. Get needs every part of the key to
// match: the path in another case still finds a row, but time 6 in place of 5 finds none.
TEST_F(RowsTest, DuplicateVersionsAreBothKeptAndGetReturnsOne) {
    AddVersion(historial(), {"C:\\X.APP", 77986, 5});
    AddVersion(historial(), {"C:\\X.APP", 77986, 5});
    EXPECT_EQ(historial().Records(), 2);
    historial().Clear();
    historial().HIS.ARCHIVO = "c:\\x.app";
    historial().HIS.DATE = 77986;
    historial().HIS.TIME = 5;
    EXPECT_TRUE(historial().Get(Historial::INDARCHIVO).ok());
    historial().HIS.TIME = 6;
    EXPECT_FALSE(historial().Get(Historial::INDARCHIVO).ok());
    EXPECT_FALSE(historial().ErrorText().empty());
}

TEST_F(RowsTest, DeleteDuringAScanThenNextReturnsTheFollowingRow) {
    for (const char* path : {"C:\\A", "C:\\B", "C:\\C", "C:\\D"}) AddWatched(archivos(), path);
    // Stored order has to come first. The rows added back at the end of a round go behind the
    // others, so the second round starts with A, C, B, D in stored order, and just the key still
    // gives A, B, C, D.
    for (const bool by_key : {false, true}) {
        SCOPED_TRACE(by_key ? "key order" : "stored order");
        // Delete every row whose name is B or D as the scan meets it.
        archivos().Clear();
        ASSERT_TRUE((by_key ? archivos().Set(Archivos::INDICE) : archivos().Set()).ok());
        std::vector<std::string> visited;
        while (!archivos().Eof()) {
            ASSERT_TRUE(archivos().Next().ok());
            visited.push_back(archivos().ARC.ARCHIVO.str());
            // One deleted row lies in the middle of the scan and the other at its end, so both
            // going on to a next row and reaching Eof are tested after a delete.
            if (visited.back() == "C:\\B" || visited.back() == "C:\\D") {
                EXPECT_TRUE(archivos().Delete().ok());
            }
        }
        EXPECT_EQ(visited, (std::vector<std::string>{"C:\\A", "C:\\B", "C:\\C", "C:\\D"}));
        EXPECT_EQ(ScanArchivos(archivos(), false), (std::vector<std::string>{"C:\\A", "C:\\C"}));
        AddWatched(archivos(), "C:\\B");
        AddWatched(archivos(), "C:\\D");
    }
}

// Get makes A the current row and Put writes the buffer over it, even though the path, and so the
// place in the key, changes. In stored order Z stands where A stood.
TEST_F(RowsTest, PutKeepsTheRowsPlaceInStoredOrder) {
    for (const char* path : {"C:\\A", "C:\\B", "C:\\C"}) AddWatched(archivos(), path);
    archivos().Clear();
    archivos().ARC.ARCHIVO = "C:\\A";
    ASSERT_TRUE(archivos().Get(Archivos::INDICE).ok());
    archivos().ARC.ARCHIVO = "C:\\Z";
    archivos().ARC.SIZE = 4'000'000'000u;
    ASSERT_TRUE(archivos().Put().ok());
    EXPECT_EQ(ScanArchivos(archivos(), false),
              (std::vector<std::string>{"C:\\Z", "C:\\B", "C:\\C"}));
    archivos().Clear();
    archivos().ARC.ARCHIVO = "c:\\z";
    ASSERT_TRUE(archivos().Get(Archivos::INDICE).ok());
    EXPECT_EQ(archivos().ARC.SIZE, 4'000'000'000u);
}

TEST_F(RowsTest, RegetReturnsToARowReadEarlierAndTheScanGoesOnWhereItWas) {
    for (const char* path : {"C:\\A", "C:\\B", "C:\\C", "C:\\D"}) AddWatched(archivos(), path);
    ASSERT_TRUE(archivos().Set().ok());
    ASSERT_TRUE(archivos().Next().ok());
    ASSERT_TRUE(archivos().Next().ok());
    // Two calls of Next have read A and B, so this is the position of B. The scan then moves on to
    // C before B is fetched again.
    const std::optional<std::int64_t> b = archivos().Position();
    ASSERT_TRUE(b.has_value());
    ASSERT_TRUE(archivos().Next().ok());
    ASSERT_EQ(archivos().ARC.ARCHIVO.str(), "C:\\C");

    ASSERT_TRUE(archivos().Reget(*b).ok());
    EXPECT_EQ(archivos().ARC.ARCHIVO.str(), "C:\\B");
    archivos().ARC.SIZE = 7;
    // Writes over B, the row Reget made current, and not over C, where the scan stands.
    ASSERT_TRUE(archivos().Put().ok());
    ASSERT_FALSE(archivos().Eof());
    // Neither Reget nor Put has moved the scan: after C it gives D, not C a second time.
    ASSERT_TRUE(archivos().Next().ok());
    EXPECT_EQ(archivos().ARC.ARCHIVO.str(), "C:\\D");
    EXPECT_TRUE(archivos().Eof());

    archivos().Clear();
    archivos().ARC.ARCHIVO = "C:\\B";
    ASSERT_TRUE(archivos().Get(Archivos::INDICE).ok());
    EXPECT_EQ(archivos().ARC.SIZE, 7u);
    // A row deleted since leaves no row to write over: Put then changes nothing.
    ASSERT_TRUE(archivos().Delete().ok());
    // The saved position outlives its row, so Reget has to report that nothing is there. The Put
    // that follows must fail too, instead of writing to a row read before.
    EXPECT_FALSE(archivos().Reget(*b).ok());
    archivos().ARC.SIZE = 9;
    EXPECT_FALSE(archivos().Put().ok());
    EXPECT_EQ(ScanArchivos(archivos(), false),
              (std::vector<std::string>{"C:\\A", "C:\\C", "C:\\D"}));
}

TEST_F(RowsTest, PutOrDeleteStraightAfterADeleteChangesNoRow) {
    // Another running copy of the program, with its own connections to the same files.
    Catalogue other(fixture.errors, ManagerSettings{std::chrono::milliseconds(100)});
    other.archivos().OpenTable();
    // Each round needs the table empty at its start, which the loop at the end of the body sees
    // to. A and B then get the same places in both rounds.
    for (const bool put : {true, false}) {
        SCOPED_TRACE(put ? "Put" : "Delete");
        for (const char* path : {"C:\\A", "C:\\B"}) AddWatched(archivos(), path);
        archivos().Clear();
        archivos().ARC.ARCHIVO = "C:\\B";
        ASSERT_TRUE(archivos().Get(Archivos::INDICE).ok());
        ASSERT_TRUE(archivos().Delete().ok());
        // The other program's new row takes the place, and the row number, the deleted one had.
        AddWatched(other.archivos(), "C:\\OTHER");

        archivos().ARC.ARCHIVO = "C:\\B";
        // With A in row 1 and B in row 2, the other program's row becomes row 2. A manager that
        // still remembered row 2 would overwrite or delete C:\OTHER here, so the delete must leave
        // it with no current row.
        EXPECT_FALSE((put ? archivos().Put() : archivos().Delete()).ok());
        EXPECT_EQ(ScanArchivos(archivos(), false),
                  (std::vector<std::string>{"C:\\A", "C:\\OTHER"}));
        for (const char* path : {"C:\\A", "C:\\OTHER"}) {
            archivos().Clear();
            archivos().ARC.ARCHIVO = path;
            ASSERT_TRUE(archivos().Get(Archivos::INDICE).ok());
            ASSERT_TRUE(archivos().Delete().ok());
        }
    }
}

TEST_F(RowsTest, ATransactionsWritesReachOtherProgramsAtCommitOrNever) {
    AddWatched(archivos(), "C:\\KEPT");
    // Another running copy of the program, with its own connections to the same files.
    Catalogue other(fixture.errors, ManagerSettings{std::chrono::milliseconds(100)});
    other.archivos().OpenTable();
    // The rollback goes first because it leaves C:\KEPT in place for the second round. A commit
    // deletes that row for good, and a round after it would have nothing to find.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        ASSERT_TRUE(archivos().BeginTransaction().ok());
        AddWatched(archivos(), "C:\\GROUPED");
        archivos().Clear();
        archivos().ARC.ARCHIVO = "C:\\KEPT";
        ASSERT_TRUE(archivos().Get(Archivos::INDICE).ok());
        ASSERT_TRUE(archivos().Delete().ok());
        // This manager sees its own writes; the other program sees none of them yet.
        EXPECT_EQ(ScanArchivos(archivos(), false), (std::vector<std::string>{"C:\\GROUPED"}));
        // The other catalogue reads while the transaction is still open and must get the old rows,
        // without waiting for its end or failing.
        EXPECT_EQ(ScanArchivos(other.archivos(), false), (std::vector<std::string>{"C:\\KEPT"}));
        if (commit) {
            ASSERT_TRUE(archivos().Commit().ok());
        } else {
            archivos().Rollback();
        }
        const std::vector<std::string> expected =
            commit ? std::vector<std::string>{"C:\\GROUPED"} : std::vector<std::string>{"C:\\KEPT"};
        // Both managers must now agree: GROUPED alone after the commit, KEPT alone after the
        // rollback, and no mix of the two.
        EXPECT_EQ(ScanArchivos(archivos(), false), expected);
        EXPECT_EQ(ScanArchivos(other.archivos(), false), expected);
    }
}

TEST_F(RowsTest, APathOf1200CharactersKeepsItsFirst999) {
    const std::string long_path = "C:\\" + std::string(1197, 'A');
    AddWatched(archivos(), long_path);
    ASSERT_EQ(ScanArchivos(archivos(), false),
              (std::vector<std::string>{long_path.substr(0, 999)}));
}

TEST(ConfigRows, AnEmptyTableThenTheDefaultRow) {
    CatalogueFixture fixture;
    Config& config = fixture.catalogue.config();
    config.OpenTable();
    EXPECT_EQ(config.Records(), 0);
    // Set succeeds on a table without rows, and it is Eof that tells there is nothing to read. A
    // caller has to ask it before Next, which fails past the last row, as the end of this test
    // shows.
    ASSERT_TRUE(config.Set().ok());
    EXPECT_TRUE(config.Eof());
    config.CON.TOPE = kDefaultLimit;
    ASSERT_TRUE(config.Add().ok());
    EXPECT_EQ(config.Records(), 1);
    config.Clear();
    ASSERT_TRUE(config.Set().ok());
    ASSERT_FALSE(config.Eof());
    ASSERT_TRUE(config.Next().ok());
    EXPECT_EQ(config.CON.TOPE, 20);
    EXPECT_TRUE(config.Eof());
    EXPECT_FALSE(config.Next().ok());
}

// Written without RowsTest, whose SetUp opens the tables. Eof is true on a closed table, so a loop
// that reads until Eof ends at once, and the failed Add must not create the file.
TEST(RowOperations, FailOnATableNobodyOpened) {
    CatalogueFixture fixture;
    Archivos& archivos = fixture.catalogue.archivos();
    EXPECT_FALSE(archivos.Add().ok());
    EXPECT_EQ(archivos.ErrorCode(), kFileNotOpen);
    EXPECT_TRUE(archivos.Eof());
    EXPECT_FALSE(fixture.folder.Exists("backups/ARCHIVOS.TPS"));
}

}  // namespace
}  // namespace catalogue
