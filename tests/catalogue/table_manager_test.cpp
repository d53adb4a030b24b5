// The table managers over real files: creation, use counts, and every failure message that a
// real file can provoke, with what is left on disk afterwards.
#include "catalogue/table_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/tables.h"
#include "support/another_user.h"
#include "support/catalogue_fixture.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#include "support/read_only_mount.h"
#endif
#include "support/program_runs.h"
#include "support/test_files.h"

namespace catalogue {
namespace {

using platform::MessageLevel;
using testing_support::CatalogueFixture;
using testing_support::RecordingSink;

// The titles of the messages a sink has shown so far.
using RecordingSinkView = std::function<std::vector<std::string>()>;

// Runs SQL on a catalogue file through a connection of its own, as another program would.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path) {
        // sqlite3_open creates the database when the path has none, so a test can also use this
        // class to make a foreign file. Relative paths start at the current folder.
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    // Closing rolls back a transaction still open and gives up its locks, so the scope of an
    // OtherProgram decides how long it stands in the way of the table managers.
    ~OtherProgram() { sqlite3_close(db_); }
    int Run(const std::string& sql) {
        // The text may hold several statements separated by semicolons. sqlite3_exec stops at the
        // first that fails and returns its code, so SQLITE_OK means that all of them ran.
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The first column of the first row of a query, as text; empty when there is none.
    std::string Text(const std::string& sql) {
        // Stays null if the SQL does not compile; the step below then returns an error instead of
        // a row, and finalizing null does nothing.
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::string text;
        // sqlite3_column_text gives a null pointer for an SQL NULL, from which a std::string must
        // not be built.
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        // The statement was stepped once and may not have reached its end. Finalizing it ends its
        // read, which would otherwise keep a lock on the file and make sqlite3_close refuse to
        // close.
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};

// For the tests in which another connection keeps its lock until the end: a longer wait could not
// change their outcome.
ManagerSettings QuickLockRecovery() { return ManagerSettings{std::chrono::milliseconds(200)}; }

TEST(TableManager, CreatesAMissingFileAtFirstUseOnly) {
    CatalogueFixture fixture;
    Archivos& archivos = fixture.catalogue.archivos();
    // OpenTable alone counts an opener and leaves the disk as it is; the first real use, here
    // MarkInUse, opens or creates the file.
    archivos.OpenTable();
    EXPECT_FALSE(fixture.folder.Exists("backups/ARCHIVOS.TPS"));
    archivos.MarkInUse();
    EXPECT_TRUE(archivos.file_open());
    EXPECT_TRUE(fixture.folder.Exists("backups/ARCHIVOS.TPS"));
    EXPECT_TRUE(fixture.sink.shown.empty());
    EXPECT_EQ(archivos.Records(), 0);
    // Nothing but the catalogue file (and SQLite's own companions) is left in the folder.
    EXPECT_EQ(fixture.folder.Tree().find(".tmp"), std::string::npos);
}

TEST(TableManager, FindsItsFolderWhateverItsLetterCase) {
    // With false the fixture starts without a backups folder, so the one made below, in mixed
    // case, is the only candidate.
    CatalogueFixture fixture(false);
    fixture.folder.MakeFolder("BackUps");
    Historial& historial = fixture.catalogue.historial();
    historial.OpenTable();
    historial.MarkInUse();
    EXPECT_TRUE(historial.file_open());
    EXPECT_TRUE(fixture.folder.Exists("BackUps/HISTORIAL_NUEVO.TPS"));
}

TEST(TableManager, CountsItsOpenersAndClosesTheFileAtZero) {
    CatalogueFixture fixture;
    Historial& historial = fixture.catalogue.historial();
    // Closing a table that nobody opened leaves the count at 0 instead of taking it below; the
    // same is checked again after the last real close.
    historial.CloseTable();
    EXPECT_EQ(historial.use_count(), 0);
    historial.OpenTable();
    historial.MarkInUse();
    // A second opener raises the count from 1 to 2 and shares the open file, so the first
    // CloseTable below must leave it open.
    historial.OpenTable();
    EXPECT_EQ(historial.use_count(), 2);
    historial.CloseTable();
    EXPECT_EQ(historial.use_count(), 1);
    EXPECT_TRUE(historial.file_open());
    historial.CloseTable();
    EXPECT_EQ(historial.use_count(), 0);
    EXPECT_FALSE(historial.file_open());
    historial.CloseTable();
    EXPECT_EQ(historial.use_count(), 0);
    {
        // An OpenSet opens its tables when built and closes them when destroyed. It also opens
        // their files at once: config's is open here without a call to MarkInUse.
        OpenSet set{&historial, &fixture.catalogue.config()};
        EXPECT_EQ(historial.use_count(), 1);
        EXPECT_TRUE(fixture.catalogue.config().file_open());
    }
    EXPECT_EQ(historial.use_count(), 0);
    EXPECT_FALSE(fixture.catalogue.config().file_open());
}

TEST(TableManager, AMissingBackupFolderIsFatalAndIsNotCreated) {
    CatalogueFixture fixture(false);
    Config& config = fixture.catalogue.config();
    config.OpenTable();
    config.MarkInUse();
    ASSERT_EQ(fixture.sink.shown.size(), 1u);
    EXPECT_EQ(fixture.sink.shown[0].level, MessageLevel::kFatal);
    EXPECT_EQ(fixture.sink.shown[0].title, "File Creation Error");
    // rfind with start 0 can match at the very beginning only, so a result of 0 means "starts
    // with". The error code that follows the bracket is left out of the comparison.
    EXPECT_EQ(fixture.sink.shown[0].text.rfind("Error: (", 0), 0u);
    EXPECT_NE(
        fixture.sink.shown[0].text.find(") creating config.  Press OK to end this application"),
        std::string::npos);
    // The fixture records the exit status instead of ending the program, so the test goes on after
    // a fatal message and can look at the state left behind.
    EXPECT_EQ(fixture.exit_statuses, std::vector<int>{platform::kFatalExitStatus});
    EXPECT_FALSE(config.file_open());
    // An empty tree shows that neither the folder nor a partly made table was left behind.
    EXPECT_EQ(fixture.folder.Tree(), "");
}

TEST(TableManager, ABackupFolderThatIsAFileCannotHoldTables) {
    CatalogueFixture fixture(false);
    fixture.folder.WriteFile("backups", "not a folder");
    fixture.catalogue.archivos().OpenTable();
    fixture.catalogue.archivos().MarkInUse();
    EXPECT_EQ(fixture.sink.Titles(), std::vector<std::string>{"File Creation Error"});
    EXPECT_EQ(fixture.folder.ReadFile("backups"), "not a folder");
}

TEST(TableManager, AFileThatIsNotOursIsFatalAndStaysUntouched) {
    std::string topspeed(512, '\0');
    // Overwrites four bytes at offset 14 and keeps the length at 512, so the rest of the file is
    // still zeros.
    topspeed.replace(0x0E, 4, "tOpS");
    std::string random(3000, '\0');
    // A fixed pattern rather than real randomness, so that a failure can be repeated: the low
    // bytes run 7, 138, 13 and so on, and do not start like an SQLite header.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>(i * 131 + 7);
    // The bytes are std::strings because they contain zeros. The last case gives the length 16
    // explicitly to keep the zero that ends SQLite's signature; with 84 more bytes it makes 100,
    // the size of a database header with no page content behind it.
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"random bytes", random},
        {"an empty file", ""},
        {"a TopSpeed file", topspeed},
        {"a truncated database", std::string("SQLite format 3\0", 16) + std::string(84, '\x01')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture fixture;
        fixture.folder.WriteFile("backups/ARCHIVOS.TPS", c.bytes);
        Archivos& archivos = fixture.catalogue.archivos();
        archivos.OpenTable();
        // Records is the first use here, so it is the call that opens the file and shows the
        // message; with no usable file it answers 0.
        EXPECT_EQ(archivos.Records(), 0);
        ASSERT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Invalid File"});
        EXPECT_EQ(
            fixture.sink.shown[0].text.rfind("Archivos has an invalid File structure.|Error: ", 0),
            0u);
        EXPECT_EQ(fixture.exit_statuses.size(), 1u);
        EXPECT_EQ(fixture.folder.ReadFile("backups/ARCHIVOS.TPS"), c.bytes);
        // The tree lists names with sizes, so this also catches a journal or temporary file left
        // beside the refused one.
        EXPECT_EQ(fixture.folder.Tree(),
                  "backups/ARCHIVOS.TPS (" + std::to_string(c.bytes.size()) + ")\n");
    }
}

TEST(TableManager, AnotherProgramsDatabaseIsFatalAndStaysUntouched) {
    CatalogueFixture fixture;
    {
        // The inner block closes this connection before the bytes are read for comparison, so the
        // file is complete and unlocked by then.
        OtherProgram other("backups/config.tps");
        // This is a sound SQLite database, so SQLite opens it without complaint; its contents
        // alone can tell that it is no catalogue.
        ASSERT_EQ(other.Run("CREATE TABLE clients (name TEXT); INSERT INTO clients VALUES ('x')"),
                  SQLITE_OK);
    }
    const std::string before = fixture.folder.ReadFile("backups/config.tps");
    fixture.catalogue.config().OpenTable();
    fixture.catalogue.config().MarkInUse();
    EXPECT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Invalid File"});
    EXPECT_EQ(fixture.folder.ReadFile("backups/config.tps"), before);
}

// A file of this layout whose table another tool has remade: only the catalogue's own columns,
// of their own types and never empty, in their order, make it a catalogue.
TEST(TableManager, ATableWhoseColumnsAreNotTheCataloguesIsInvalidAndStaysUntouched) {
    const struct {
        const char* name;
        const char* columns;
        bool valid;
    } cases[] = {
        {"the catalogue's own", "TOPE INTEGER NOT NULL", true},
        {"another type", "TOPE TEXT NOT NULL", false},
        {"a value that may be missing", "TOPE INTEGER", false},
        {"another name", "TOPES INTEGER NOT NULL", false},
        {"a column more", "TOPE INTEGER NOT NULL, EXTRA INTEGER NOT NULL", false},
        {"a column more first", "EXTRA INTEGER NOT NULL, TOPE INTEGER NOT NULL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture fixture;
        // The manager makes the file first, so that everything in it but the table remade below is
        // the catalogue's own.
        fixture.catalogue.config().OpenTable();
        fixture.catalogue.config().MarkInUse();
        fixture.catalogue.config().CloseTable();
        ASSERT_TRUE(fixture.sink.Titles().empty());
        // The unnamed OtherProgram lives until the end of this whole expression, so its connection
        // is closed before the file is read below.
        ASSERT_EQ(
            OtherProgram("backups/config.tps")
                .Run(std::string("DROP TABLE config; CREATE TABLE config (") + c.columns + ")"),
            SQLITE_OK);
        const std::string before = fixture.folder.ReadFile("backups/config.tps");
        fixture.catalogue.config().OpenTable();
        fixture.catalogue.config().MarkInUse();
        fixture.catalogue.config().CloseTable();
        // The valid case is the control: it goes through the same drop and create without a
        // message, so the refusals come from the columns and not from the remaking.
        EXPECT_EQ(fixture.sink.Titles(),
                  c.valid ? std::vector<std::string>{} : std::vector<std::string>{"Invalid File"});
        // Holds for the valid case too: opening and closing a good table must not write to it.
        EXPECT_EQ(fixture.folder.ReadFile("backups/config.tps"), before);
    }
}

TEST(TableManager, ACatalogueThatIsAFolderCannotBeOpened) {
    CatalogueFixture fixture;
    // The name is taken by a folder, so the failure is reported as one of access and not, as with
    // a missing backups folder, as one of creation.
    fixture.folder.MakeFolder("backups/HISTORIAL.TPS");
    fixture.catalogue.historial2().OpenTable();
    fixture.catalogue.historial2().MarkInUse();
    EXPECT_EQ(fixture.sink.Titles(), std::vector<std::string>{"File Access Error"});
    EXPECT_NE(fixture.sink.shown[0].text.find("File HISTORIAL2 could not be opened.  Error: "),
              std::string::npos);
}

TEST(TableManager, AWriteLockHeldTooLongGivesReadOnlyAccess) {
    CatalogueFixture fixture(true, QuickLockRecovery());
    Archivos& archivos = fixture.catalogue.archivos();
    archivos.OpenTable();
    archivos.ARC.ARCHIVO = "C:\\A.APP";
    ASSERT_TRUE(archivos.Add().ok());
    // The table has to be closed before the lock is taken, because access is settled when the file
    // is opened and the next OpenTable must meet the lock.
    archivos.CloseTable();

    OtherProgram other("backups/ARCHIVOS.TPS");
    // BEGIN IMMEDIATE reserves the right to write but still lets others read, which is why the
    // fallback to read-only can succeed and the one row can be counted.
    ASSERT_EQ(other.Run("BEGIN IMMEDIATE"), SQLITE_OK);
    archivos.OpenTable();
    EXPECT_EQ(archivos.Records(), 1);
    ASSERT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Access Denied"});
    EXPECT_EQ(fixture.sink.shown[0].level, MessageLevel::kNotice);
    EXPECT_EQ(fixture.sink.shown[0].text,
              "Could not get write access to Archivos so trying read-only.");
    EXPECT_TRUE(archivos.read_only());
    archivos.ARC.ARCHIVO = "C:\\B.APP";
    // A write to a read-only table fails through its result and ErrorText; it is not fatal, as the
    // empty list of exit statuses confirms.
    EXPECT_FALSE(archivos.Add().ok());
    EXPECT_FALSE(archivos.ErrorText().empty());
    EXPECT_TRUE(fixture.exit_statuses.empty());
}

// What opening each table with one row shows: its rows, whether it is read-only, the titles
// of the messages, and whether a new row could be added after them.
std::string OpenEachTable(Catalogue& catalogue, const RecordingSinkView& sink) {
    std::string seen;
    for (TableManager* table : std::initializer_list<TableManager*>{
             &catalogue.config(), &catalogue.historial(), &catalogue.archivos()}) {
        table->OpenTable();
        seen += std::string(table->def().name) + ": " + std::to_string(table->Records()) +
                (table->read_only() ? " row, read-only" : " row, writable") +
                (table->Add().ok() ? ", added" : ", not added") + "\n";
    }
    // The titles are fetched after the last table, so they stand together at the end, in the order
    // in which they were shown.
    for (const std::string& title : sink()) seen += title + "\n";
    return seen;
}

// Three tables of one row each, closed.
void MakeTablesOfOneRow(CatalogueFixture& fixture) {
    for (TableManager* table : std::initializer_list<TableManager*>{
             &fixture.catalogue.config(), &fixture.catalogue.historial(),
             &fixture.catalogue.archivos()}) {
        table->OpenTable();
        // A failed ASSERT in a helper returns from the helper alone; the calling test carries on.
        ASSERT_TRUE(table->Add().ok());
        // Closing matters to the callers, which open the same files again through another
        // Catalogue once they can no longer be written.
        table->CloseTable();
    }
}

// One line for each table in the order of OpenEachTable, then one notice for each. The names are
// those of the table definitions: HISTORIAL is stored in HISTORIAL_NUEVO.TPS.
constexpr char kOpenedReadOnlyAfterNotices[] =
    "config: 1 row, read-only, not added\n"
    "HISTORIAL: 1 row, read-only, not added\n"
    "ARCHIVOS: 1 row, read-only, not added\n"
    "Access Denied\nAccess Denied\nAccess Denied\n";

TEST(TableManager, FilesReadOnlyForTheUserOpenReadOnlyAfterTheNotice) {
    CatalogueFixture fixture;
    MakeTablesOfOneRow(fixture);
    testing_support::OpenToEveryUser(fixture.folder.path());
    for (const char* file : {"config.tps", "HISTORIAL_NUEVO.TPS", "ARCHIVOS.TPS"}) {
        testing_support::MakeReadOnly(fixture.folder.path() / "backups" / file);
    }

    std::string why_not;
    const std::optional<std::string> seen = testing_support::AsAnotherUser(
        [] {
            RecordingSink sink;
            int fatal = 0;
            // The handler counts fatal errors instead of ending the program, so a fatal error
            // cannot cut the report short.
            platform::ErrorManager errors(sink, "ABCError.Log", [&fatal](int) { ++fatal; });
            Catalogue catalogue(errors);
            return OpenEachTable(catalogue, [&sink] { return sink.Titles(); }) +
                   (fatal == 0 ? "" : "fatal\n");
        },
        why_not);
    // No result means that the code could not be run as another user here, which says nothing
    // about the tables, so the test is skipped with the reason.
    if (!seen) GTEST_SKIP() << why_not;
    EXPECT_EQ(*seen, kOpenedReadOnlyAfterNotices);
}

#ifndef _WIN32  // a read-only bind mount; Windows has read-only volumes, but no way to make one
TEST(TableManager, ACatalogueOnAReadOnlyFileSystemOpensReadOnlyAfterTheNotice) {
    // Declared outside the block because the folder can be removed only after the mount on it is
    // gone.
    std::filesystem::path shown_at;
    {
        CatalogueFixture fixture;
        MakeTablesOfOneRow(fixture);
        shown_at = testing_support::MakeUniqueFolder("arcavex-read-only-");
        // Declared after the fixture and so destroyed before it: the mount ends while the folder
        // it shows still exists.
        const testing_support::ReadOnlyMount read_only(fixture.folder.path(), shown_at);
        if (!read_only.mounted()) {
            testing_support::RemoveFolderTree(shown_at);
            GTEST_SKIP() << "cannot mount a folder read-only here (" << read_only.error()
                         << "): mounting needs root with CAP_SYS_ADMIN";
        }
        // The catalogue looks for backups under the current folder, so moving here makes it see
        // the same files through the read-only mount.
        std::filesystem::current_path(shown_at);
        {
            // This inner block destroys the catalogue, and with it its open files, before the
            // mount is taken down; an open file would keep the mount busy.
            RecordingSink sink;
            std::vector<int> fatal;
            platform::ErrorManager errors(sink, "ABCError.Log",
                                          [&fatal](int status) { fatal.push_back(status); });
            Catalogue catalogue(errors);
            EXPECT_EQ(OpenEachTable(catalogue, [&sink] { return sink.Titles(); }),
                      kOpenedReadOnlyAfterNotices);
            EXPECT_TRUE(fatal.empty());
        }
        // A file system that holds the current folder of a process is busy and cannot be
        // unmounted, so the test steps out of it first.
        std::filesystem::current_path(fixture.folder.path());
    }
    // Removes an empty folder only. Were the mount still in place this would fail rather than
    // delete the tables seen through it.
    std::filesystem::remove(shown_at);
}
#endif

TEST(TableManager, AnExclusiveLockHeldTooLongIsFatal) {
    CatalogueFixture fixture(true, QuickLockRecovery());
    Config& config = fixture.catalogue.config();
    config.OpenTable();
    config.MarkInUse();
    config.CloseTable();

    OtherProgram other("backups/config.tps");
    // Unlike BEGIN IMMEDIATE, an exclusive lock under a rollback journal keeps readers out as
    // well. The manager's attempt to write and its read-only fallback therefore both fail, which
    // gives the two messages in the order expected below.
    ASSERT_EQ(other.Run("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                        "INSERT INTO config VALUES (7)"),
              SQLITE_OK);
    config.OpenTable();
    config.MarkInUse();
    EXPECT_EQ(fixture.sink.Titles(),
              (std::vector<std::string>{"Access Denied", "File Access Error"}));
    EXPECT_EQ(fixture.exit_statuses.size(), 1u);
}

TEST(TableManager, ADamagedKeyIsRebuiltAfterANotice) {
    CatalogueFixture fixture;
    Archivos& archivos = fixture.catalogue.archivos();
    archivos.OpenTable();
    for (const char* path : {"C:\\B", "C:\\A"}) {
        archivos.ARC.ARCHIVO = path;
        ASSERT_TRUE(archivos.Add().ok());
    }
    archivos.CloseTable();
    {
        // Another tool drops the key and changes a name without its companion, in lower case
        // and with trailing blanks, which the key ignores.
        OtherProgram other("backups/ARCHIVOS.TPS");
        // The row's ARCHIVO_KEY still belongs to C:\B, so recreating the index alone would leave
        // the row filed under its old name.
        ASSERT_EQ(other.Run("DROP INDEX INDICE; UPDATE ARCHIVOS SET ARCHIVO = 'c:\\z  ' "
                            "WHERE ARCHIVO = 'C:\\B'"),
                  SQLITE_OK);
    }
    archivos.OpenTable();
    archivos.Clear();
    // Upper case and no blanks, unlike the stored name. Get can find the row only if the rebuild
    // worked out ARCHIVO_KEY anew from 'c:\z  '.
    archivos.ARC.ARCHIVO = "C:\\Z";
    ASSERT_TRUE(archivos.Get(Archivos::INDICE).ok());
    // The rebuild changes the companion and leaves the name as the other tool wrote it, blanks
    // included.
    EXPECT_EQ(archivos.ARC.ARCHIVO.str(), "c:\\z  ");
    ASSERT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Invalid Key"});
    EXPECT_EQ(fixture.sink.shown[0].text, "Archivos key file is invalid. Key must be rebuilt.");
    EXPECT_EQ(archivos.Records(), 2);
    archivos.CloseTable();
    // A second opening checks the key again; a rebuild that had not reached the file would bring a
    // second notice.
    archivos.OpenTable();
    archivos.MarkInUse();
    EXPECT_EQ(fixture.sink.shown.size(), 1u);  // the key stays rebuilt
}

TEST(TableManager, AKeyRebuildThatFailsHalfWayIsFatalAndLeavesTheFileAsItWas) {
    CatalogueFixture fixture;
    Archivos& archivos = fixture.catalogue.archivos();
    archivos.OpenTable();
    archivos.ARC.ARCHIVO = "C:\\A";
    ASSERT_TRUE(archivos.Add().ok());
    archivos.CloseTable();
    // ARCHIVO_KEY is the companion of ARCHIVO that the key is built on, so its text shows whether
    // a rebuild got as far as changing rows.
    const char* const kCompanions = "SELECT group_concat(ARCHIVO_KEY) FROM ARCHIVOS";
    {
        // Another tool drops the key, changes a name without its companion, and leaves a
        // trigger that refuses every new companion text, so the rebuild fails on its way.
        OtherProgram other("backups/ARCHIVOS.TPS");
        // The trigger is created last and watches ARCHIVO_KEY alone, so the change of ARCHIVO
        // before it passes and the manager's own update is the one refused.
        ASSERT_EQ(other.Run("DROP INDEX INDICE; UPDATE ARCHIVOS SET ARCHIVO = 'C:\\B'; "
                            "CREATE TRIGGER refuse BEFORE UPDATE OF ARCHIVO_KEY ON ARCHIVOS "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  SQLITE_OK);
    }
    archivos.OpenTable();
    archivos.MarkInUse();
    EXPECT_EQ(fixture.sink.Titles(),
              (std::vector<std::string>{"Invalid Key", "Key was not built"}));
    EXPECT_EQ(fixture.exit_statuses.size(), 1u);
    archivos.CloseTable();

    OtherProgram other("backups/ARCHIVOS.TPS");
    // A count of 0 means that the index is still absent, so no half-finished key was kept.
    EXPECT_EQ(other.Text("SELECT count(*) FROM sqlite_schema WHERE name = 'INDICE'"), "0");
    // The name is now C:\B but the companion is still C:\A, the mismatch the other tool left: the
    // failed rebuild took back its changes.
    EXPECT_EQ(other.Text(kCompanions), "C:\\A");
}

TEST(TableManager, AKeyThatCannotBeRebuiltIsFatal) {
    CatalogueFixture fixture;
    Historial2& historial2 = fixture.catalogue.historial2();
    historial2.OpenTable();
    historial2.MarkInUse();
    historial2.CloseTable();
    {
        OtherProgram other("backups/HISTORIAL.TPS");
        // The rows differ in their first two values only, so they have the same version. The
        // inserts pass because the unique index was dropped first, and for the same reason it
        // cannot be built again.
        ASSERT_EQ(other.Run("DROP INDEX INDVERSION; "
                            "INSERT INTO HISTORIAL2 VALUES ('A', 'A', 'D', 0, 0, 0, 3); "
                            "INSERT INTO HISTORIAL2 VALUES ('B', 'B', 'D', 0, 0, 0, 3)"),
                  SQLITE_OK);
    }
    historial2.OpenTable();
    historial2.MarkInUse();
    EXPECT_EQ(fixture.sink.Titles(),
              (std::vector<std::string>{"Invalid Key", "Key was not built"}));
    EXPECT_NE(fixture.sink.shown[1].text.find(") repairing key for HISTORIAL2."),
              std::string::npos);
    EXPECT_EQ(fixture.exit_statuses.size(), 1u);
}

TEST(TableManager, InsertRowReportsEachFailureAsANoticeAndGoesOn) {
    CatalogueFixture fixture;
    Historial2& historial2 = fixture.catalogue.historial2();
    Config& config = fixture.catalogue.config();
    historial2.OpenTable();
    config.OpenTable();
    historial2.HIS2.VERSION = 1;
    EXPECT_EQ(historial2.InsertRow(), 0);
    // The record buffer keeps its values after an insert, so a second call offers version 1 again
    // and the unique key refuses it. InsertRow returns 0 for success and another value for a
    // failure.
    EXPECT_NE(historial2.InsertRow(), 0);
    // The values just outside the range, 0 and 51, and its two ends, 1 and 50, which must be
    // accepted.
    for (const int tope : {0, 51, 1, 50}) {
        config.CON.TOPE = static_cast<std::uint8_t>(tope);
        EXPECT_EQ(config.InsertRow() == 0, tope == 1 || tope == 50) << tope;
    }
    ASSERT_EQ(fixture.sink.Titles(),
              (std::vector<std::string>{"Duplicate Key Error", "Range Error", "Range Error"}));
    EXPECT_EQ(fixture.sink.shown[0].text,
              "Adding this record creates a duplicate entry for the key: HIS2:INDVERSION");
    EXPECT_EQ(fixture.sink.shown[1].text, "The value of con:tope must be in range 1 .. 50.");
    // The refused rows were not stored: one version here, and below the two limits 1 and 50.
    EXPECT_EQ(historial2.Records(), 1);
    EXPECT_EQ(config.Records(), 2);
    EXPECT_TRUE(fixture.exit_statuses.empty());
    // Without asking for the message, the check still fails.
    config.CON.TOPE = 0;
    // The second argument turns the message off, so the result alone reports the failure and the
    // count of messages stays at 3.
    EXPECT_NE(config.CheckField(1, false), 0);
    EXPECT_EQ(fixture.sink.shown.size(), 3u);
}

#ifndef _WIN32  // a full disk made with setrlimit's file size limit, which Windows lacks
TEST(TableManager, ARowThatCannotBeWrittenOnAFullDiskShowsRecordInsertError) {
    // Alone, the insert fails; inside a transaction the insert or the commit fails (the first
    // page the insert changes goes to the rollback journal, which cannot grow either): either
    // way the row was not created and the user is told so once.
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "inside a transaction" : "alone");
        CatalogueFixture fixture;
        Historial& historial = fixture.catalogue.historial();
        historial.OpenTable();
        // The file must be created and complete before the limit is set; otherwise its creation
        // would fail instead of the insert.
        historial.MarkInUse();
        if (grouped) {
            ASSERT_TRUE(historial.BeginTransaction().ok());
        }
        // Both results are kept outside the block so that they are checked after the limit is
        // lifted, when files can grow again.
        int level = 0;
        bool committed = false;
        {
            // Files may not grow past their present size: the next page SQLite writes fails.
            const testing_support::FileSizeLimit limit(8192);
            ASSERT_TRUE(limit.set());
            historial.HIS.ARCHIVO = std::string(999, 'X');
            historial.HIS.DESTINO = std::string(999, 'Y');
            level = historial.InsertRow();
            if (grouped) committed = historial.Commit().ok();
        }
        // Inside a transaction InsertRow may still succeed and the commit be the call that fails,
        // so its result is fixed for the lone insert only.
        if (!grouped) {
            EXPECT_NE(level, 0);
        }
        // Stays false for the lone insert, which has no commit; in a transaction it shows that the
        // commit did not succeed.
        EXPECT_FALSE(committed);
        // Comparing the whole list also rules out a second message from the commit after the
        // insert has already reported the failure.
        ASSERT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Record Insert Error"});
        EXPECT_EQ(fixture.sink.shown[0].text.rfind("An error was experienced during the creation "
                                                   "of a record.|File: Historial|Error: ",
                                                   0),
                  0u);
        EXPECT_EQ(historial.Records(), 0);
    }
}

TEST(TableManager, AfterAWriteThatEndedItsTransactionNoLaterWriteOfItReachesTheFile) {
    CatalogueFixture fixture;
    Historial& historial = fixture.catalogue.historial();
    historial.OpenTable();
    historial.MarkInUse();
    ASSERT_TRUE(historial.BeginTransaction().ok());
    {
        const testing_support::FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.set());
        historial.HIS.ARCHIVO = std::string(999, 'X');
        historial.HIS.DESTINO = std::string(999, 'Y');
        EXPECT_NE(historial.InsertRow(), 0);
    }
    // The disk has room again, but SQLite rolled the group back when its journal could not
    // grow: the group's next rows must not be written on their own, each its own transaction.
    historial.Clear();
    historial.HIS.ARCHIVO = "C:\\PROY\\B.APP";
    EXPECT_NE(historial.InsertRow(), 0);
    // The transaction is already gone, so Commit must fail too; success would tell the caller that
    // the group had been stored.
    EXPECT_FALSE(historial.Commit().ok());
    EXPECT_EQ(historial.Records(), 0);
    // The first failure is the one shown: the refused second row and the failed commit add no
    // message.
    EXPECT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Record Insert Error"});
}
#endif

// The names in the backup folder, while a table is open and after.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The order of a directory_iterator is unspecified, so the names are sorted to make two
    // listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TableManager, ATableThatIsOnlyReadMakesNothingBesideItsFile) {
    CatalogueFixture fixture;
    Archivos& archivos = fixture.catalogue.archivos();
    {
        // The set closes the table at the end of the block, so the listing and the time below are
        // taken from a file at rest.
        const OpenSet tables{&archivos};
        archivos.ARC.ARCHIVO = "C:\\PROY\\A.APP";
        ASSERT_TRUE(archivos.Add().ok());
    }
    const std::filesystem::path backups = fixture.folder.path() / "backups";
    const std::vector<std::string> before = NamesIn(backups);
    ASSERT_EQ(before, std::vector<std::string>{"ARCHIVOS.TPS"});
    const auto written = std::filesystem::last_write_time(backups / "ARCHIVOS.TPS");
    {
        const OpenSet tables{&archivos};
        // Set places the table before its first row and Next reads that row, so the file is really
        // read and not merely opened.
        ASSERT_TRUE(archivos.Set().ok());
        ASSERT_TRUE(archivos.Next().ok());
        EXPECT_EQ(archivos.ARC.ARCHIVO.str(), "C:\\PROY\\A.APP");
        // Checked while the table is still open, because write-ahead logging would show its extra
        // files just then and could remove them on closing.
        EXPECT_EQ(NamesIn(backups), before);
    }
    EXPECT_EQ(NamesIn(backups), before);
    EXPECT_EQ(std::filesystem::last_write_time(backups / "ARCHIVOS.TPS"), written);
}

TEST(TableManager, AWriteAheadLoggedFileOfAnEarlierBuildGetsTheRollbackJournalOnceAlone) {
    CatalogueFixture fixture;
    Archivos& archivos = fixture.catalogue.archivos();
    const std::string path = (fixture.folder.path() / "backups" / "ARCHIVOS.TPS").string();
    {
        const OpenSet tables{&archivos};
        archivos.ARC.ARCHIVO = "C:\\PROY\\A.APP";
        ASSERT_TRUE(archivos.Add().ok());
    }
    {
        OtherProgram earlier(path);
        EXPECT_EQ(earlier.Text("PRAGMA journal_mode = WAL"), "wal");
    }
    {
        // While another program has it open the file stays as it is, and is read all the same.
        OtherProgram other(path);
        // SQLite touches the file at the first statement, not at sqlite3_open, so this query is
        // needed to make the other program a real user of it.
        EXPECT_EQ(other.Text("SELECT count(*) FROM ARCHIVOS"), "1");
        // Leaving write-ahead logging needs the file to oneself, which the other connection
        // prevents; the manager has to open the table without the change.
        const OpenSet tables{&archivos};
        EXPECT_EQ(archivos.Records(), 1);
        EXPECT_EQ(other.Text("PRAGMA journal_mode"), "wal");
    }
    {
        // Nobody else has the file open now, so this opening is the one that changes the journal
        // mode.
        const OpenSet tables{&archivos};
        EXPECT_EQ(archivos.Records(), 1);
    }
    OtherProgram later(path);
    // "delete" is SQLite's name for the rollback journal that is removed after each transaction. A
    // fresh connection reads the mode from the file, so the change is lasting.
    EXPECT_EQ(later.Text("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(later.Text("SELECT ARCHIVO FROM ARCHIVOS"), "C:\\PROY\\A.APP");
    EXPECT_TRUE(fixture.sink.shown.empty());
}

TEST(TableManager, TwoProgramsWritingOneTableKeepTheRowsOfBoth) {
    CatalogueFixture fixture;
    Historial& historial = fixture.catalogue.historial();
    historial.OpenTable();
    // Creates the file before the other program starts, so that the two do not compete to make it.
    historial.MarkInUse();
    constexpr int kRows = 200;
    testing_support::ProgramRun other(HISTORY_WRITER_TOOL, {"OTHER", std::to_string(kRows)},
                                      "other.stderr");
    ASSERT_TRUE(other.started());
    // This program writes once the other one has begun, so that their writes overlap.
    while (historial.Records() == 0 && !other.HasEnded()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool all_added = true;
    for (int i = 0; i < kRows && all_added; ++i) {
        // Clearing first keeps values of the previous row out of the next; the names run from
        // THIS0 to THIS199.
        historial.Clear();
        historial.HIS.ARCHIVO = "THIS" + std::to_string(i);
        all_added = historial.Add().ok();
    }
    EXPECT_TRUE(all_added);
    EXPECT_EQ(other.Wait(), 0) << testing_support::ReadWholeFile("other.stderr");
    // 200 rows from each program make 400; a smaller number would mean that one had lost or
    // overwritten rows of the other.
    EXPECT_EQ(historial.Records(), 2 * kRows);
}

// GoogleTest runs suites whose names end in DeathTest before the others, since such tests start a
// child process.
TEST(TableManagerDeathTest, AFatalMessageEndsTheProgramWithANonzeroStatus) {
    testing_support::TempWorkingFolder folder;  // no backups folder
    // The statement runs in a child process with an ErrorManager that was given no exit handler,
    // so the fatal message really ends it. If it returned, std::exit(0) would give the wrong
    // status and fail the test. The pattern is matched against the child's standard error, and its
    // escaped brackets stand for themselves.
    EXPECT_EXIT(
        {
            platform::StandardErrorSink sink;
            platform::ErrorManager errors(sink, "ABCError.Log");
            Catalogue catalogue(errors);
            catalogue.archivos().OpenTable();
            catalogue.archivos().MarkInUse();
            std::exit(0);
        },
        ::testing::ExitedWithCode(platform::kFatalExitStatus),
        "File Creation Error: Error: \\(.*\\) creating Archivos.  Press OK to end this "
        "application");
}

}  // namespace
}  // namespace catalogue
