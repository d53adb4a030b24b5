/*
 * Turns vectors of rows into SQLite inserts. Each seeding function supplies an INSERT and a
 * callback that binds row i, and one shared loop steps the statement for each row between BEGIN
 * and COMMIT. The tables have to exist by then, so CreateCatalogue, or another use of the
 * catalogue library, comes first. A failed open, prepare, step or commit ends the process with
 * status 2, so an interrupted call leaves none of its rows behind.
 */
#include "seed_rows.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "catalogue/tables.h"
#include "catalogue/version_key.h"
#include "platform/error_manager.h"

namespace bench {
namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "seed_rows: %s: %s\n", what.c_str(), sqlite3_errmsg(db));
    std::exit(2);
}

// Runs `insert` once per row inside one transaction; `bind` binds the row's values.
void Insert(const std::filesystem::path& file, const char* insert, std::size_t rows,
            const std::function<void(sqlite3_stmt*, std::size_t)>& bind) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Fail(db, "cannot open " + file.string());
    // Waits up to 10 s for another connection's lock, as a caller may still hold the same
    // catalogue open. BEGIN IMMEDIATE takes the write lock at once, so that wait comes before the
    // first row.
    sqlite3_busy_timeout(db, 10'000);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail(db, "cannot begin");
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, insert, -1, &statement, nullptr) != SQLITE_OK) {
        Fail(db, "cannot prepare");
    }
    for (std::size_t i = 0; i < rows; ++i) {
        bind(statement, i);
        if (sqlite3_step(statement) != SQLITE_DONE) Fail(db, "cannot insert");
        // A stepped statement takes new bindings only after a reset.
        sqlite3_reset(statement);
    }
    // Finalized before the close, which SQLite refuses while a statement is still alive.
    sqlite3_finalize(statement);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, "commit");
    sqlite3_close(db);
}

// SQLITE_STATIC makes no copy: `text` must stay alive and unchanged until the row has been
// stepped, which happens after the binding callback returns.
void BindText(sqlite3_stmt* statement, int at, const std::string& text) {
    sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

void SeedHistory(const std::filesystem::path& historial_file,
                 const std::vector<SeedHistoryRow>& rows) {
    std::string folded;  // bound until the row's step
    Insert(historial_file,
           "INSERT INTO HISTORIAL (ARCHIVO, ARCHIVO_KEY, DESTINO, SIZE, DATE, TIME, DESTINO_KEY) "
           "VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6)",
           rows.size(), [&](sqlite3_stmt* statement, std::size_t i) {
               const SeedHistoryRow& row = rows[i];
               BindText(statement, 1, row.archivo);
               BindText(statement, 2, row.destino);
               folded = catalogue::FoldedVersion(row.destino);
               BindText(statement, 6, folded);
               sqlite3_bind_int64(statement, 3, row.size);
               sqlite3_bind_int64(statement, 4, row.date);
               sqlite3_bind_int64(statement, 5, row.time);
           });
}

void SeedWatched(const std::filesystem::path& archivos_file,
                 const std::vector<SeedWatchedRow>& rows) {
    // ?1 fills both path columns, so five columns take four bindings and SIZE is number 2 here,
    // not 3.
    Insert(archivos_file,
           "INSERT INTO ARCHIVOS (ARCHIVO, ARCHIVO_KEY, SIZE, DATE, TIME) "
           "VALUES (?1, ?1, ?2, ?3, ?4)",
           rows.size(), [&](sqlite3_stmt* statement, std::size_t i) {
               const SeedWatchedRow& row = rows[i];
               BindText(statement, 1, row.archivo);
               sqlite3_bind_int64(statement, 2, row.size);
               sqlite3_bind_int64(statement, 3, row.date);
               sqlite3_bind_int64(statement, 4, row.time);
           });
}

void CreateCatalogue(const std::filesystem::path& folder) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The catalogue is given no path and the log's name is relative, so the process-wide working
    // folder decides where the files go.
    std::filesystem::current_path(folder);
    {
        // The inner block destroys the open set, the tables and the error manager, in that order,
        // before the working folder changes back.
        platform::StandardErrorSink sink;
        platform::ErrorManager errors(sink, "ABCError.Log");
        catalogue::Catalogue tables(errors);
        const catalogue::OpenSet open{&tables.archivos(), &tables.historial(), &tables.config()};
        // Each table's file is made at its first use.
        tables.archivos().Records();
        tables.historial().Records();
        tables.config().Records();
    }
    std::filesystem::current_path(previous);
}

}  // namespace bench
