/*
 * Builds old-layout catalogue files from SQL text and gives tests a way to change and read such
 * files directly. The three WriteFirstLayout functions only compose statements; Write runs them on
 * the file in one transaction and marks it as version 1. ExecuteOnFile and QueryFile work on a
 * file that is already there. Nothing is shared between calls: each opens its own connection and
 * closes it before returning, so the code under test can open the file afterwards.
 */
#include "support/first_layout_catalogue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/text.h"
#include "support/temp_working_folder.h"

namespace testing_support {
namespace {

// Runs `sql` (several statements) on a new file and gives it the first layout's version.
void Write(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Utf8Of(file).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // The journal mode comes before BEGIN because SQLite cannot switch to write-ahead logging
    // inside a transaction. The version is set inside it, so tables and version appear together or
    // not at all.
    const std::string all =
        "PRAGMA journal_mode = WAL; BEGIN; " + sql + "; PRAGMA user_version = 1; COMMIT;";
    EXPECT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    // The message is null when all went well, and sqlite3_free takes null.
    sqlite3_free(error);
    sqlite3_close(db);
}

// `text` as an SQL string literal.
std::string Quoted(const std::string& text) {
    // A quote inside the text is doubled: O'Neil becomes 'O''Neil'. Backslashes in paths need
    // nothing, as SQL gives them no meaning.
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// With no rows the file still gets both tables and the HUELLAS row.
void WriteFirstLayoutHistory(const std::filesystem::path& file,
                             const std::vector<FirstLayoutHistoryRow>& rows) {
    std::string sql =
        "CREATE TABLE HISTORIAL (ARCHIVO TEXT NOT NULL, ARCHIVO_KEY TEXT NOT NULL, "
        "DESTINO TEXT NOT NULL, SIZE INTEGER NOT NULL, DATE INTEGER NOT NULL, "
        "TIME INTEGER NOT NULL); "
        "CREATE INDEX INDARCHIVO ON HISTORIAL (ARCHIVO_KEY, DATE, TIME); "
        "CREATE TABLE HUELLAS (DESTINO TEXT NOT NULL, DESTINO_KEY TEXT NOT NULL PRIMARY KEY, "
        "SIZE INTEGER NOT NULL, HASH TEXT NOT NULL); "
        "INSERT INTO HUELLAS VALUES ('.\\BACKUPS\\X', 'X', 1, "
        "'0123456789abcdef0123456789abcdef')";
    for (const FirstLayoutHistoryRow& row : rows) {
        // Each insert brings its own leading semicolon, as the text before it ends without one.
        // The key comes from the program's own KeyText, so a change there changes these files too.
        sql += "; INSERT INTO HISTORIAL VALUES (" + Quoted(row.archivo) + ", " +
               Quoted(platform::KeyText(row.archivo)) + ", " + Quoted(row.destino) + ", " +
               std::to_string(row.size) + ", " + std::to_string(row.date) + ", " +
               std::to_string(row.time) + ")";
    }
    Write(file, sql);
}

// The index leaves out rows whose key is empty. Size, date and time are all 0.
void WriteFirstLayoutArchivos(const std::filesystem::path& file, const std::string& archivo) {
    Write(file,
          "CREATE TABLE ARCHIVOS (ARCHIVO TEXT NOT NULL, ARCHIVO_KEY TEXT NOT NULL, "
          "SIZE INTEGER NOT NULL, DATE INTEGER NOT NULL, TIME INTEGER NOT NULL); "
          "CREATE INDEX INDICE ON ARCHIVOS (ARCHIVO_KEY) WHERE ARCHIVO_KEY <> ''; "
          "INSERT INTO ARCHIVOS VALUES (" +
              Quoted(archivo) + ", " + Quoted(platform::KeyText(archivo)) + ", 0, 0, 0)");
}

void WriteFirstLayoutConfig(const std::filesystem::path& file, int limit) {
    Write(file, "CREATE TABLE config (TOPE INTEGER NOT NULL); INSERT INTO config VALUES (" +
                    std::to_string(limit) + ")");
}

// Returns the code instead of asserting, so a test can expect a failure. The handle is closed even
// when opening failed, because SQLite usually hands one out then too.
int ExecuteOnFile(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    int code = sqlite3_open(Utf8Of(file).c_str(), &db);
    if (code == SQLITE_OK) code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return code;
}

// Opened read-only, so a missing file is reported and not created. If the statement cannot be
// prepared, stepping it yields no row and the result is empty.
std::string QueryFile(const std::filesystem::path& file, const std::string& sql, bool all_rows) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Utf8Of(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    std::string text;
    bool first = true;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // A NULL column counts as empty text. The flag, not the text so far, decides on the
        // separator, so an empty first row still shows: empty then B gives |B.
        text += (first ? "" : "|") + std::string(column != nullptr ? column : "");
        first = false;
        if (!all_rows) break;
    }
    // The statement goes first: sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return text;
}

}  // namespace testing_support
