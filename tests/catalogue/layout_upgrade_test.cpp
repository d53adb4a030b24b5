// Catalogue files of the first layout: brought to this one when opened for writing (every row
// kept, the version key filled and made), left byte for byte as they were when that cannot
// complete, and read as they are where they can only be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "support/another_user.h"
#include "support/catalogue_fixture.h"
#include "support/first_layout_catalogue.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

namespace catalogue {
namespace {

using testing_support::CatalogueFixture;
using testing_support::FirstLayoutHistoryRow;
using testing_support::QueryFile;

// Relative paths, resolved against the process's working directory, so a test has to make its
// CatalogueFixture before it uses any of them.
const std::filesystem::path kHistoryFile = "backups/HISTORIAL_NUEVO.TPS";
const std::filesystem::path kArchivosFile = "backups/ARCHIVOS.TPS";
const std::filesystem::path kConfigFile = "backups/config.tps";

// HISTORIAL and its key on the versions as this layout has them, new or brought from the first.
constexpr char kHistorialSql[] =
    "CREATE TABLE HISTORIAL (ARCHIVO TEXT NOT NULL, ARCHIVO_KEY TEXT NOT NULL, "
    "DESTINO TEXT NOT NULL, SIZE INTEGER NOT NULL, DATE INTEGER NOT NULL, "
    "TIME INTEGER NOT NULL, DESTINO_KEY TEXT NOT NULL DEFAULT '')";
// A partial index: rows with an empty DESTINO_KEY are not in it, so paths outside the backup
// folder cannot be found through it. The tests compare this text with the one SQLite keeps in its
// schema, character by character, so even a changed space counts as a difference.
constexpr char kVersionKeySql[] =
    "CREATE INDEX INDDESTINO ON HISTORIAL (DESTINO_KEY) WHERE DESTINO_KEY <> ''";

// Every row of the first layout's columns, in stored order, as one text.
std::string FirstLayoutRows(const std::filesystem::path& file) {
    // Names its columns one by one and leaves out DESTINO_KEY, so the same query runs on both
    // layouts and its results can be compared across an upgrade. The rowid is included so that
    // rows stored again under new numbers would show up.
    return QueryFile(file,
                     "SELECT rowid || '/' || ARCHIVO || '/' || ARCHIVO_KEY || '/' || DESTINO || "
                     "'/' || SIZE || '/' || DATE || '/' || TIME FROM HISTORIAL ORDER BY rowid",
                     true);
}

// SQLite keeps user_version as an integer in the file's header, and the catalogue stores its
// layout number there. It is read here as text, "1" or "2".
std::string LayoutOf(const std::filesystem::path& file) {
    return QueryFile(file, "PRAGMA user_version");
}

// Rows naming versions in the spellings earlier programs and users left, and the companion
// each gets.
struct SpelledRow {
    FirstLayoutHistoryRow row;
    // The DESTINO_KEY expected: the file name in upper case without surrounding blanks when
    // DESTINO lies directly in the backup folder, and empty when it lies anywhere else, a
    // subfolder included.
    const char* companion;
};
// Sizes run from 5 to 11 without repeating, so a size alone tells which row a search found. Two
// rows have no companion, and a count below relies on that number. The accented row checks that
// upper case reaches beyond ASCII: ñ becomes Ñ, in UTF-8 bytes.
const std::vector<SpelledRow> kSpellings = {
    {{"C:\\P\\MAIN.APP", ".\\BACKUPS\\140705-0930-MAIN.APP", 5, 77986, 1}, "140705-0930-MAIN.APP"},
    {{"C:\\P\\MAIN.APP", "./backups/140705-0931-main.app", 6, 77986, 2}, "140705-0931-MAIN.APP"},
    {{"c:\\q\\Main.app  ", "   .\\Backups\\140705-0932~2-Main.App  ", 7, 77986, 3},
     "140705-0932~2-MAIN.APP"},
    {{"C:\\P\\MAIN.APP", "C:\\ELSEWHERE\\140705-0933-MAIN.APP", 8, 77986, 4}, ""},
    {{"C:\\P\\MAIN.APP", ".\\BACKUPS\\OLD\\140705-0934-MAIN.APP", 9, 77986, 5}, ""},
    {{"C:\\P\\A\xC3\xB1O.APP", ".\\backups\\140705-0935-a\xC3\xB1o.app", 10, 77986, 6},
     "140705-0935-A\xC3\x91O.APP"},
    {{"C:\\R\\NOTES.TXT", ".\\BACKUPS\\notes.txt", 11, 77986, 7}, "NOTES.TXT"},
};

std::vector<FirstLayoutHistoryRow> SpelledRows() {
    std::vector<FirstLayoutHistoryRow> rows;
    rows.reserve(kSpellings.size());
    for (const SpelledRow& spelled : kSpellings) rows.push_back(spelled.row);
    return rows;
}

// The companions of kSpellings' rows, in order, as QueryFile joins them.
std::string Companions() {
    // Empty companions still get their separator, so the two in the middle show as three bars in a
    // row: `140705-0932~2-MAIN.APP|||140705-0935-AÑO.APP`. A companion filled in for the wrong row
    // would therefore shift the text and be noticed.
    std::string companions;
    for (std::size_t i = 0; i < kSpellings.size(); ++i) {
        companions += (i == 0 ? "" : "|") + std::string(kSpellings[i].companion);
    }
    return companions;
}

// Opens a table the way that brings an older file to the present layout. It returns nothing: a
// failure shows in the titles collected by the fixture's sink and in file_open().
void OpenForWriting(TableManager& table) {
    table.OpenTable();
    table.MarkInUse();
}

TEST(LayoutUpgrade, AFirstLayoutCatalogueOpenedForWritingGetsTheVersionKey) {
    CatalogueFixture fixture;
    testing_support::WriteFirstLayoutHistory(kHistoryFile, SpelledRows());
    testing_support::WriteFirstLayoutArchivos(kArchivosFile, "C:\\P\\MAIN.APP");
    testing_support::WriteFirstLayoutConfig(kConfigFile, 7);
    // Taken before the first open, because opening for writing already changes the files.
    const std::string rows_before = FirstLayoutRows(kHistoryFile);
    const std::string archivos_before = fixture.folder.ReadFile(kArchivosFile.string());
    const std::string config_before = fixture.folder.ReadFile(kConfigFile.string());
    ASSERT_EQ(LayoutOf(kHistoryFile), "1");

    Historial& historial = fixture.catalogue.historial();
    OpenForWriting(historial);
    OpenForWriting(fixture.catalogue.archivos());
    OpenForWriting(fixture.catalogue.config());
    EXPECT_TRUE(fixture.sink.shown.empty());

    EXPECT_EQ(FirstLayoutRows(kHistoryFile), rows_before);
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT DESTINO_KEY FROM HISTORIAL ORDER BY rowid", true),
              Companions());
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT sql FROM sqlite_schema WHERE name = 'HISTORIAL'"),
              kHistorialSql);
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT sql FROM sqlite_schema WHERE name = 'INDDESTINO'"),
              kVersionKeySql);
    // A further table in the same file, which the upgrade has to leave with its row intact.
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT DESTINO_KEY || ' ' || HASH FROM HUELLAS"),
              "X 0123456789abcdef0123456789abcdef");
    // The key finds a row by its version in any spelling.
    historial.Clear();
    // Neither this letter case nor the missing blanks match the stored DESTINO. The search goes
    // through the companion, which is the same for both spellings, and size 7 shows that the third
    // row was found.
    historial.HIS.DESTINO = ".\\backups\\140705-0932~2-MAIN.app";
    ASSERT_TRUE(historial.Get(Historial::INDDESTINO).ok()) << historial.ErrorText();
    EXPECT_EQ(historial.HIS.SIZE, 7u);
    // A row with exactly this DESTINO exists, but its companion is empty, so the version key does
    // not lead to it.
    historial.HIS.DESTINO = "C:\\ELSEWHERE\\140705-0933-MAIN.APP";
    EXPECT_FALSE(historial.Get(Historial::INDDESTINO).ok());

    fixture.catalogue.archivos().CloseTable();
    fixture.catalogue.config().CloseTable();
    historial.CloseTable();
    for (const std::filesystem::path& file : {kHistoryFile, kArchivosFile, kConfigFile}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(LayoutOf(file), "2");
    }
    // The tables without new columns only got the new version number: their rows are as they
    // were.
    EXPECT_EQ(QueryFile(kArchivosFile, "SELECT ARCHIVO || ARCHIVO_KEY FROM ARCHIVOS"),
              "C:\\P\\MAIN.APPC:\\P\\MAIN.APP");
    EXPECT_EQ(QueryFile(kConfigFile, "SELECT TOPE FROM config"), "7");
    // The bytes do differ, since the layout number is part of the file. Equality can therefore be
    // asked only of the rows, as the two queries above do.
    EXPECT_NE(fixture.folder.ReadFile(kArchivosFile.string()), archivos_before);
    EXPECT_NE(fixture.folder.ReadFile(kConfigFile.string()), config_before);
}

// Checked against the same two texts as the upgraded file, so a column or key changed only in the
// making of new files, or only in the upgrade, makes one of the two tests fail.
TEST(LayoutUpgrade, ANewHistoryHasTheLayoutABroughtOneHas) {
    CatalogueFixture fixture;
    OpenForWriting(fixture.catalogue.historial());
    fixture.catalogue.historial().CloseTable();
    EXPECT_EQ(LayoutOf(kHistoryFile), "2");
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT sql FROM sqlite_schema WHERE name = 'HISTORIAL'"),
              kHistorialSql);
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT sql FROM sqlite_schema WHERE name = 'INDDESTINO'"),
              kVersionKeySql);
}

// The file is already of layout 2 when the damage is done, and the SQL leaves that number alone,
// so it is the check of the keys at opening that has to repair it and not the upgrade.
TEST(LayoutUpgrade, ADamagedVersionKeyIsRebuiltWithItsCompanions) {
    CatalogueFixture fixture;
    testing_support::WriteFirstLayoutHistory(kHistoryFile, SpelledRows());
    Historial& historial = fixture.catalogue.historial();
    OpenForWriting(historial);
    historial.CloseTable();
    // Another tool drops the key and writes rows without their companion.
    ASSERT_EQ(testing_support::ExecuteOnFile(
                  kHistoryFile, "DROP INDEX INDDESTINO; UPDATE HISTORIAL SET DESTINO_KEY = ''"),
              0);

    OpenForWriting(historial);
    EXPECT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Invalid Key"});
    historial.CloseTable();
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT sql FROM sqlite_schema WHERE name = 'INDDESTINO'"),
              kVersionKeySql);
    // Making the index again would not be enough: with every companion blanked, a partial index
    // would hold no rows. The companions have to be worked out again from DESTINO first.
    EXPECT_EQ(QueryFile(kHistoryFile, "SELECT DESTINO_KEY FROM HISTORIAL ORDER BY rowid", true),
              Companions());
}

TEST(LayoutUpgrade, AnUpgradeThatCannotCompleteLeavesTheFileAsItWas) {
    // Two ways for an upgrade to fail midway. RAISE(ABORT) takes back only the statement that hit
    // the trigger, so the unchanged bytes checked below show that whatever the upgrade had done
    // before it was undone too.
    struct Case {
        const char* name;
        const char* hinder;   // SQL another tool runs on the file before the open, or nullptr
        bool full_disk;       // the open runs where no file may grow past the history's size
        const char* release;  // SQL that takes the hindrance away again, or nullptr
        const char* cause;    // in the message
    } const cases[] = {
        {"another tool's trigger refuses every change of a row",
         "CREATE TRIGGER refuse BEFORE UPDATE ON HISTORIAL "
         "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END",
         false, "DROP TRIGGER refuse", "refused by a trigger"},
#ifndef _WIN32  // setrlimit's file size limit
        {"a full disk", nullptr, true, nullptr, "disk I/O error"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture fixture;
        // Enough rows for the filled companions to need many pages.
        std::vector<FirstLayoutHistoryRow> rows = SpelledRows();
        // 400 more rows, all with names in the backup folder, numbered ~2 to ~401. Their
        // companions cannot fit in the space the file already has, so the upgrade must make it
        // grow and runs into the size limit.
        for (int i = 0; i < 400; ++i) {
            rows.push_back({"C:\\P" + std::to_string(i) + "\\MAIN.APP",
                            ".\\BACKUPS\\140705-0930~" + std::to_string(i + 2) + "-MAIN.APP", 1,
                            77986, 1});
        }
        testing_support::WriteFirstLayoutHistory(kHistoryFile, rows);
        if (c.hinder != nullptr) {
            ASSERT_EQ(testing_support::ExecuteOnFile(kHistoryFile, c.hinder), 0);
        }
        // Taken after the hindering SQL, so the trigger is part of what has to stay the same.
        const std::string before = fixture.folder.ReadFile(kHistoryFile.string());
        const std::string tree = fixture.folder.Tree();

        Historial& historial = fixture.catalogue.historial();
        {
#ifndef _WIN32
            // Lives only in this inner block, around the open. The statements after it have to
            // write to the file again, which they could not do under the limit.
            std::optional<testing_support::FileSizeLimit> limit;
            if (c.full_disk) {
                limit.emplace(std::filesystem::file_size(kHistoryFile));
                ASSERT_TRUE(limit->set());
            }
#endif
            OpenForWriting(historial);
        }
        ASSERT_EQ(fixture.sink.Titles(), std::vector<std::string>{"File Access Error"});
        const std::string& text = fixture.sink.shown[0].text;
        // rfind with position 0 looks only at the start of the text, so this checks how the
        // message begins.
        EXPECT_EQ(text.rfind("File Historial could not be opened.  Error: ", 0), 0u) << text;
        EXPECT_NE(text.find("could not be brought to the catalogue layout 2"), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_FALSE(historial.file_open());
        historial.CloseTable();
        EXPECT_EQ(fixture.folder.ReadFile(kHistoryFile.string()), before);
        // The whole folder is compared as well as the file, so a journal or temporary file left
        // behind by the failed upgrade would be noticed.
        EXPECT_EQ(fixture.folder.Tree(), tree);

        // Once the cause is gone, the next open brings it to this layout.
        if (c.release != nullptr) {
            ASSERT_EQ(testing_support::ExecuteOnFile(kHistoryFile, c.release), 0);
        }
        // Without this the message of the failed open would still be there and hide whether the
        // second one went quietly.
        fixture.sink.shown.clear();
        OpenForWriting(historial);
        EXPECT_TRUE(fixture.sink.shown.empty());
        historial.CloseTable();
        EXPECT_EQ(LayoutOf(kHistoryFile), "2");
        // 407 rows in all, of which the two from kSpellings that lie outside the backup folder
        // keep an empty companion, leaving 405.
        EXPECT_EQ(QueryFile(kHistoryFile, "SELECT count(*) FROM HISTORIAL WHERE DESTINO_KEY <> ''"),
                  std::to_string(rows.size() - 2));
    }
}

TEST(LayoutUpgrade, AFirstLayoutHistoryThatCanOnlyBeReadIsReadAsItIs) {
    CatalogueFixture fixture;
    testing_support::WriteFirstLayoutHistory(kHistoryFile, SpelledRows());
    const std::string before = fixture.folder.ReadFile(kHistoryFile.string());
    testing_support::OpenToEveryUser(fixture.folder.path());
    testing_support::MakeReadOnly(fixture.folder.path() / kHistoryFile);

    std::string why_not;
    const std::optional<std::string> seen = testing_support::AsAnotherUser(
        [] {
            testing_support::RecordingSink sink;
            int fatal = 0;
            // The handler counts fatal errors instead of ending the run, and the count adds a line
            // to the text returned, so one would show in the comparison below.
            platform::ErrorManager errors(sink, "ABCError.Log", [&fatal](int) { ++fatal; });
            Catalogue catalogue(errors);
            Historial& historial = catalogue.historial();
            const OpenSet tables{&historial};
            std::string told;
            for (const std::string& title : sink.Titles()) told += title + "\n";
            told += "read only: " + std::to_string(historial.read_only()) + "\n";
            told += "rows: " + std::to_string(historial.Records()) + "\n";
            told += "lacks the version key: " +
                    std::to_string(historial.LacksKey(Historial::INDDESTINO)) + "\n";
            // Sets the rest of the key to its lowest values, so that Set stops at the first row of
            // the file given next and not somewhere among its later ones.
            historial.Clear(ClearMode::kLowest);
            // Stored as `c:\q\Main.app` with two trailing blanks, and found all the same. The key
            // on ARCHIVO works in the first layout too; only the one on versions is missing.
            historial.HIS.ARCHIVO = "c:\\q\\MAIN.APP";
            historial.Set(Historial::INDARCHIVO);
            if (!historial.Eof() && historial.Next().ok()) {
                told += "found: " + historial.HIS.DESTINO.str() + "\n";
            }
            return told + (fatal == 0 ? "" : "fatal\n");
        },
        why_not);
    if (!seen) GTEST_SKIP() << why_not;
    EXPECT_EQ(*seen,
              "Access Denied\nread only: 1\nrows: 7\nlacks the version key: 1\n"
              "found:    .\\Backups\\140705-0932~2-Main.App  \n");
    EXPECT_EQ(fixture.folder.ReadFile(kHistoryFile.string()), before);
    EXPECT_EQ(LayoutOf(kHistoryFile), "1");
}

TEST(LayoutUpgrade, AFileOfALaterLayoutIsInvalidAndStaysUntouched) {
    CatalogueFixture fixture;
    testing_support::WriteFirstLayoutHistory(kHistoryFile, SpelledRows());
    // Only the number changes and the tables stay those of the first layout, so the refusal can
    // come only from the number being above 2.
    ASSERT_EQ(testing_support::ExecuteOnFile(kHistoryFile, "PRAGMA user_version = 3"), 0);
    const std::string before = fixture.folder.ReadFile(kHistoryFile.string());
    OpenForWriting(fixture.catalogue.historial());
    EXPECT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Invalid File"});
    fixture.catalogue.historial().CloseTable();
    EXPECT_EQ(fixture.folder.ReadFile(kHistoryFile.string()), before);
}

}  // namespace
}  // namespace catalogue
