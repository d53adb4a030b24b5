/*
 * Runs one catalogue table over its own SQLite connection: building and opening files, checking
 * and upgrading their layout, and reading and writing rows. Open only connects; CheckLayout,
 * UpgradeLayout and CheckKeys are separate steps, and a writable file of an older layout has to be
 * upgraded before CheckLayout accepts it. Row methods build their SQL from the TableDef, get a
 * cached statement from Prepare, bind values and step it. Failures pass through Fail, which turns
 * the SQLite code into a Status and keeps it in last_code_. Statements are reset after use so that
 * no read stays open between calls.
 */
#include "catalogue/sqlite_table.h"

#include <cctype>
#include <climits>

#include "platform/native_file.h"
#include "platform/text.h"

namespace catalogue {

using platform::Result;
using platform::Status;

namespace {

// Closes a connection that failed half-way through being set up.
struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Reads the connection's latest error, so it has to be called before another SQLite call on `db`
// replaces it. The system's own reason is added when SQLite recorded one.
std::string ErrorOf(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    const int system_error = sqlite3_system_errno(db);
    if (system_error != 0) text += " (" + platform::SystemErrorText(system_error) + ")";
    return text;
}

// Parameter numbers start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so `value` may be
// gone before the statement is stepped.
void Bind(sqlite3_stmt* statement, int index, const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(statement, index, *number);
    } else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
}

std::string KeyColumnList(const KeyDef& key) {
    std::string list;
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        list += (i == 0 ? "" : ", ") + std::string(key.columns[i]);
    }
    return list;
}

// The URI that opens the file `path` names as immutable: no lock taken, no journal or
// write-ahead log looked for or made.
std::string ImmutableUri(const std::string& path) {
    // Bytes outside the short list become %XX, since a '?' or '#' in a file name would otherwise
    // end the path part of the URI. For example "/mnt/a b.tps" becomes
    // "file:/mnt/a%20b.tps?immutable=1": the blank is 0x20, giving the digits 2 and 0.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        // Unsigned, so that bytes from 0x80 up give a valid index into kHex and a valid argument
        // to isalnum.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        }
    }
    return uri + "?immutable=1";
}

// The SQL function computing a companion of kind `kind` from its one text argument.
template <Companion kind>
void CompanionFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    // The name is empty because CompanionText looks only at the companion kind.
    static const ColumnDef kField{"", true, kind};
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    // The length is asked for after the text: sqlite3_value_text may convert the value, and the
    // byte count must be that of the converted text. A NULL argument is treated as empty text.
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]));
    const std::string companion =
        CompanionText(kField, text != nullptr ? std::string_view(text, size) : std::string_view());
    sqlite3_result_text(context, companion.data(), static_cast<int>(companion.size()),
                        SQLITE_TRANSIENT);
}

// The functions the rebuilding of keys and the bringing of a file to this layout fill the
// companions with: on this connection only, and never usable from the file's own schema (a
// trigger or view another tool left there).
bool RegisterCompanionFunctions(sqlite3* db) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    return sqlite3_create_function_v2(db, kFoldedFunction, 1, kFlags, nullptr,
                                      CompanionFunction<Companion::kFolded>, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, kVersionNameFunction, 1, kFlags, nullptr,
                                      CompanionFunction<Companion::kVersionName>, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

}  // namespace

// Takes over the connection, which the destructor closes. The column list is that of the current
// layout whatever the file holds, so Insert, Update and KeyValues work in terms of that layout.
SqliteTable::SqliteTable(sqlite3* db, const TableDef& def, std::string path, Access access)
    : db_(db),
      def_(def),
      path_(std::move(path)),
      access_(access),
      stored_columns_(StoredColumns(def)) {}

// Statements go first: sqlite3_close_v2 keeps a connection alive for as long as one of its
// statements is not finalized.
SqliteTable::~SqliteTable() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

// Creates the table, its keys and its rows in one transaction on a connection that stays the
// caller's. The connection must have no transaction open, because the script starts with BEGIN.
Status SqliteTable::Build(sqlite3* db, const TableDef& def,
                          const std::vector<std::vector<Value>>& rows) {
    // The script leaves its transaction open for the rows that follow. If it fails, the function
    // returns without a rollback; both callers then close the connection, which undoes what was
    // done.
    std::string sql = "BEGIN; " + CreateTableSql(def) + "; ";
    for (const KeyDef& key : def.keys) sql += CreateIndexSql(def, key) + "; ";
    sql += "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : ErrorOf(db);
        sqlite3_free(error);
        return Status::IoError(text);
    }
    // A temporary owner of the connection, made only to reuse Insert and Execute; ownership is
    // taken back below before it goes out of scope.
    SqliteTable table(db, def, "", Access::kReadWrite);
    Status status;
    for (const std::vector<Value>& row : rows) {
        const auto added = table.Insert(row);
        if (!added.ok()) {
            status = added.status();
            // Stops at the first row refused, for example one that repeats a VERSION in
            // HISTORIAL2; COMMIT is then skipped and the whole build is rolled back.
            break;
        }
    }
    if (status.ok()) status = table.Execute("COMMIT");
    // With a null db_ the destructor's close does nothing. The statements are finalized here and
    // the map emptied, so the destructor does not finalize them a second time.
    table.db_ = nullptr;  // the caller owns the connection
    for (auto& [text, statement] : table.statements_) sqlite3_finalize(statement);
    table.statements_.clear();
    if (!status.ok()) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return status;
}

// Leaves either a complete, closed file at `native_path` or no file: on failure whatever was
// written is removed.
Status SqliteTable::BuildFile(const std::string& native_path, const TableDef& def,
                              const std::vector<std::vector<Value>>& rows) {
    sqlite3* raw = nullptr;
    const platform::SqliteFileName file = platform::SqliteFileNameOf(native_path);
    // SQLite can hand back a connection even when opening fails, and it must still be closed, so
    // it goes into its owner before the result is looked at.
    const int opened = sqlite3_open_v2(file.path.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, file.vfs);
    Connection db(raw);
    Status status;
    if (opened != SQLITE_OK) {
        status = Status::IoError(raw ? ErrorOf(raw) : "out of memory", native_path);
    } else if (sqlite3_exec(db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) !=
               SQLITE_OK) {
        status = Status::IoError(ErrorOf(db.get()), native_path);
    } else {
        status = Build(db.get(), def, rows);
    }
    // The connection is closed before the file is removed here, or renamed by Create.
    db.reset();
    if (!status.ok()) {
        platform::RemoveFileQuietly(native_path);
        return Status::IoError(status.message(), native_path);
    }
    return status;
}

// The file is built in full under a temporary name and gets its real one only afterwards, so a
// reader does not come across a half-made table. Errors name the wanted path rather than the
// temporary one.
Status SqliteTable::Create(const std::string& native_path, const TableDef& def) {
    const std::string temporary = platform::TemporaryNameBeside(native_path);
    if (Status built = BuildFile(temporary, def, {}); !built.ok()) {
        return Status::IoError(built.message(), native_path);
    }
    return platform::PublishWithoutReplacing(temporary, native_path);
}

// Holds the given rows in a private database that lasts as long as the returned table. Rows go in
// through Insert, which computes companions in C++, so the SQL functions are not registered on
// this connection.
Result<std::unique_ptr<SqliteTable>> SqliteTable::InMemory(
    const TableDef& def, const std::vector<std::vector<Value>>& rows) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(raw);
        return Status::IoError("out of memory");
    }
    Connection db(raw);
    // Query-only mode is switched on after this, since Build itself has to write.
    if (Status built = Build(db.get(), def, rows); !built.ok()) return built;
    // Writes would vanish with the copy: refuse them, as for a file opened read-only.
    sqlite3_exec(db.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(db.get(), 1);
    return std::unique_ptr<SqliteTable>(
        new SqliteTable(db.release(), def, ":memory:", Access::kReadOnly));
}

// Does not create a file: without SQLITE_OPEN_CREATE a missing one is an error. SQLite reads the
// header only when first needed, so a file that is no database can pass here and fail in the first
// query.
Result<std::unique_ptr<SqliteTable>> SqliteTable::Open(const std::string& native_path,
                                                       const TableDef& def, Access access,
                                                       std::chrono::milliseconds busy_wait) {
    // A table's connection is used by one thread only: SQLite need not lock a mutex per call.
    int flags = (access == Access::kReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                SQLITE_OPEN_NOMUTEX;
    sqlite3* raw = nullptr;
    platform::SqliteFileName file = platform::SqliteFileNameOf(native_path);
    // On a read-only file system nothing can change the file, and SQLite could not make the
    // files it reads a write-ahead-logged one with: it is read as immutable.
    if (access == Access::kReadOnly && platform::IsOnReadOnlyFileSystem(native_path)) {
        // The URI form is understood only together with SQLITE_OPEN_URI, so both are set in the
        // same branch.
        file.path = ImmutableUri(file.path);
        flags |= SQLITE_OPEN_URI;
    }
    const int opened = sqlite3_open_v2(file.path.c_str(), &raw, flags, file.vfs);
    Connection db(raw);
    if (opened != SQLITE_OK) {
        return Status::IoError(raw ? ErrorOf(raw) : "out of memory", native_path);
    }
    // From here on a statement that meets another program's lock waits up to this long before it
    // fails as busy.
    sqlite3_busy_timeout(db.get(), static_cast<int>(busy_wait.count()));
    // Errors now carry detail in their higher bits, which is why Fail masks them before comparing.
    sqlite3_extended_result_codes(db.get(), 1);
    if (!RegisterCompanionFunctions(db.get())) {
        return Status::IoError(ErrorOf(db.get()), native_path);
    }
    // release() hands the connection to the table; the early returns above leave it with its
    // owner, which closes it.
    return std::unique_ptr<SqliteTable>(new SqliteTable(db.release(), def, native_path, access));
}

// Call it right after the failing SQLite call, because the text comes from the connection's latest
// error. The full code goes to last_code_, while the kind is chosen from the low byte:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
Status SqliteTable::Fail(int code, const std::string& what) {
    last_code_ = code;
    const std::string text = what + ": " + ErrorOf(db_);
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return Status::Busy(text, path_);
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT: return Status::Corrupt(text, path_);
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return Status::InvalidArgument(text, path_);
        default: return Status::IoError(text, path_);
    }
}

// Statements are kept by their SQL text, so values are bound rather than written into the text, or
// each value would add an entry. The table owns the result. Asking for the same text again
// restarts the same statement, so two scans with one text cannot run side by side. On null,
// last_code_ holds the reason for Fail.
sqlite3_stmt* SqliteTable::Prepare(const std::string& sql) {
    if (const auto found = statements_.find(sql); found != statements_.end()) {
        // A reset alone keeps the old bindings, so these are cleared separately; a parameter left
        // unbound is then NULL rather than a value from the last use.
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        last_code_ = code;
        return nullptr;
    }
    statements_.emplace(sql, statement);
    return statement;
}

// For statements whose rows, if they return some, are not wanted. The message copy is freed
// unused, as Fail reads the same text from the connection.
Status SqliteTable::Execute(const std::string& sql) {
    char* error = nullptr;
    const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    return code == SQLITE_OK ? Status::Ok() : Fail(code, sql);
}

// A database in which the number was not set answers 0, which is below kFirstSchemaVersion and so
// is refused by CheckLayout.
Result<std::int64_t> SqliteTable::StoredVersion() {
    return QueryNumber("PRAGMA user_version", "reading the file's header");
}

// Checks the version number first, because it decides which column list the table is compared
// with.
Status SqliteTable::CheckLayout() {
    const Result<std::int64_t> version = StoredVersion();
    if (!version.ok()) return version.status();
    // An earlier layout is read as it is only where it cannot be brought to this one: a file
    // open for writing has been (UpgradeLayout).
    const std::int64_t lowest = access_ == Access::kReadOnly ? kFirstSchemaVersion : kSchemaVersion;
    // A layout 1 file passes when open read-only and is refused when open for writing; a version
    // of 0 or 3 is refused in both cases.
    if (*version < lowest || *version > kSchemaVersion) {
        // No SQLite call failed here, so the code is set by hand to keep last_code_ in step with
        // the returned Status.
        last_code_ = SQLITE_FORMAT;
        return Status::Corrupt(
            "not a catalogue file of this layout (version " + std::to_string(*version) + ")",
            path_);
    }
    if (Status columns = CheckColumns(static_cast<int>(*version)); !columns.ok()) return columns;
    // Recorded only after the columns have matched, so it does not describe a file that was
    // refused.
    layout_version_ = static_cast<int>(*version);
    return Status::Ok();
}

Status SqliteTable::CheckColumns(int version) {
    const std::vector<std::string> stored_columns = StoredColumns(def_, version);
    // The pragma itself rather than its table-valued form, which builds a virtual table on every
    // connection: a quarter of what opening a table cost. The name is the table's own, never
    // outside input. Its columns: cid, name, type, notnull, dflt_value, pk.
    sqlite3_stmt* columns = Prepare("PRAGMA table_info(\"" + std::string(def_.name) + "\")");
    if (columns == nullptr) return Fail(last_code_, "reading the table's layout");
    std::size_t index = 0;
    bool matches = true;
    int code = SQLITE_OK;
    const std::string expected_sql = CreateTableSql(def_);
    while ((code = sqlite3_step(columns)) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(columns, 1));
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(columns, 2));
        const bool not_null = sqlite3_column_int(columns, 3) != 0;
        // The length test comes first because size() - 4 would wrap around for a shorter name.
        const bool text = name.size() > 4 && name.substr(name.size() - 4) == "_KEY";
        // The range test comes first, so that a table with extra columns is reported as a mismatch
        // instead of reading past the end of the expected list.
        if (index >= stored_columns.size() || name != stored_columns[index] || !not_null) {
            matches = false;
        } else {
            // A companion column is always TEXT; the others follow the field's kind.
            bool field_text = text;
            for (const ColumnDef& field : def_.fields) {
                if (name == field.name) field_text = field.text;
            }
            if (type != (field_text ? "TEXT" : "INTEGER")) matches = false;
        }
        ++index;
    }
    sqlite3_reset(columns);
    // `code` still holds the last step's result, which tells the normal end of the rows from a
    // read that broke off.
    if (code != SQLITE_DONE) return Fail(code, "reading the table's layout");
    // The loop finds wrong and extra columns; comparing the count finds those missing at the end.
    if (!matches || index != stored_columns.size()) {
        last_code_ = SQLITE_FORMAT;
        return Status::Corrupt("the table " + std::string(def_.name) +
                                   " is missing or does not have the columns " + expected_sql,
                               path_);
    }
    return Status::Ok();
}

// Checks that each index exists and was created with the expected definition, by comparing its
// stored SQL; the entries inside the index are not read.
Status SqliteTable::CheckKeys() {
    sqlite3_stmt* index =
        Prepare("SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ? AND tbl_name = ?");
    if (index == nullptr) return Fail(last_code_, "reading the keys");
    for (const KeyDef& key : def_.keys) {
        if (!HasKey(key)) continue;
        sqlite3_reset(index);
        // SQLITE_STATIC makes no copy: the names are string literals in the table definitions and
        // outlive the statement.
        sqlite3_bind_text(index, 1, key.index, -1, SQLITE_STATIC);
        sqlite3_bind_text(index, 2, def_.name, -1, SQLITE_STATIC);
        const int code = sqlite3_step(index);
        if (code != SQLITE_ROW && code != SQLITE_DONE) return Fail(code, "reading the keys");
        // SQLite stores a NULL definition for indexes it makes itself, so the type is tested
        // before the text is read.
        const bool present = code == SQLITE_ROW && sqlite3_column_type(index, 0) == SQLITE_TEXT &&
                             reinterpret_cast<const char*>(sqlite3_column_text(index, 0)) ==
                                 CreateIndexSql(def_, key);
        // Reset before the result is judged, so the early return below does not leave a read open.
        sqlite3_reset(index);
        if (!present) {
            last_code_ = SQLITE_CORRUPT;
            return Status::Corrupt("the key " + std::string(key.name) + " is missing or damaged",
                                   path_);
        }
    }
    return Status::Ok();
}

// BEGIN IMMEDIATE takes the write lock at the start, so another writer is met before an index has
// been dropped. It fails if a transaction is already open.
Status SqliteTable::RebuildKeys() {
    if (Status began = Execute("BEGIN IMMEDIATE"); !began.ok()) return began;
    // All or nothing: a rebuild that fails half-way must not leave keys that miss rows.
    if (Status remade = RemakeKeys(); !remade.ok()) {
        Rollback();
        return remade;
    }
    return Commit();
}

// Must run inside a transaction, on a connection from Open, since the refolding statements call
// the registered SQL functions. The file must be of the current layout, because they also name its
// newest column. Indexes are dropped first and made last, so they are built once from the final
// companion texts; duplicates in a unique key show up as a failure to create it.
Status SqliteTable::RemakeKeys() {
    for (const KeyDef& key : def_.keys) {
        if (Status dropped = Execute("DROP INDEX IF EXISTS " + std::string(key.index));
            !dropped.ok()) {
            return dropped;
        }
    }
    // The companion texts are made again from their fields too: a tool may have changed a
    // field without its companion.
    for (const ColumnDef& field : def_.fields) {
        if (field.companion == Companion::kNone) continue;
        if (Status refolded = Execute(RefoldSql(def_, field)); !refolded.ok()) return refolded;
    }
    for (const KeyDef& key : def_.keys) {
        if (Status created = Execute(CreateIndexSql(def_, key)); !created.ok()) return created;
    }
    return Status::Ok();
}

// Brings a layout 1 file to layout 2, and answers Ok without writing when there is nothing to
// upgrade. The steps share one transaction, so the file ends up either wholly upgraded or as it
// was.
Status SqliteTable::UpgradeLayout() {
    Result<std::int64_t> version = StoredVersion();
    if (!version.ok() || *version < kFirstSchemaVersion || *version >= kSchemaVersion) {
        return version.status();  // this layout, or none of ours: CheckLayout says which
    }
    if (Status began = Execute("BEGIN IMMEDIATE"); !began.ok()) return began;
    // Another program may have brought it to this layout while the lock was waited for.
    version = StoredVersion();
    Status upgraded = version.status();
    // If another program got there first, the version read under the lock is already 2, this block
    // is skipped and an empty transaction is committed.
    if (upgraded.ok() && *version < kSchemaVersion) {
        // The old columns are checked before they are altered, so a foreign database that happens
        // to carry the number 1 is refused rather than changed.
        upgraded = CheckColumns(static_cast<int>(*version));
        if (upgraded.ok()) upgraded = Upgrade(static_cast<int>(*version));
    }
    if (upgraded.ok()) upgraded = Commit();
    if (upgraded.ok()) return upgraded;
    // A rollback that succeeds does not touch last_code_, so the test below still sees the code of
    // the first failure. When Commit has already ended the transaction, this does nothing.
    Rollback();
    // A file without the earlier layout's columns is not a catalogue of ours; every other
    // failure (a full disk, a damaged page met on the way) leaves a catalogue that is whole.
    if (upgraded.kind() == platform::StatusKind::kBusy ||
        upgraded.kind() == platform::StatusKind::kInvalidArgument ||
        (upgraded.kind() == platform::StatusKind::kCorrupt && last_code_ == SQLITE_FORMAT)) {
        return upgraded;
    }
    return Status::IoError("the file could not be brought to the catalogue layout " +
                               std::to_string(kSchemaVersion) +
                               " and is left as it was: " + upgraded.message(),
                           path_);
}

// The number is written last and in the caller's transaction, so a file that says layout 2 has had
// all its steps done. A table without steps, such as ARCHIVOS, gets just the number.
Status SqliteTable::Upgrade(int version) {
    for (const std::string& step : UpgradeSql(def_, version)) {
        if (Status done = Execute(step); !done.ok()) return done;
    }
    return Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

// Gives the same kind of Status as Fail does for SQLITE_READONLY, so callers see one answer
// whether the obstacle is found here or by a write.
Status SqliteTable::WritableFile() {
    // SQLite opens a file it may not write (read-only for this user, or on a read-only file
    // system) for reading only, in silence, and would refuse only the first write.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        last_code_ = SQLITE_READONLY;
        return Status::InvalidArgument(
            "the file cannot be written by this user or on its file system", path_);
    }
    return Status::Ok();
}

// Takes the write lock and gives it back without changing a row, which shows whether a write could
// start now. The answer holds only for that moment: another program may take the lock straight
// after.
Status SqliteTable::ProbeWriteAccess() {
    if (Status began = Execute("BEGIN IMMEDIATE"); !began.ok()) return began;
    return Execute("ROLLBACK");
}

Status SqliteTable::ChooseJournal() {
    // This setting belongs to the connection and is not kept in the file, so it has to be made
    // again for each one. Write-ahead logging, in contrast, is recorded in the file.
    if (Status synced = Execute("PRAGMA synchronous = FULL"); !synced.ok()) return synced;
    // A file an earlier build left write-ahead-logged stays so while another connection has
    // it open (SQLite refuses the change at once, without waiting); a later open changes it.
    return Execute("PRAGMA journal_mode = DELETE");
}

// Puts rowid in column 0 and the fields after it in definition order, which QueryRow relies on.
// Companions are left out, so the same list works on a file of either layout.
std::string SqliteTable::SelectColumns() const {
    std::string list = "rowid";
    for (const ColumnDef& field : def_.fields) list += ", " + std::string(field.name);
    return list;
}

// Steps a statement whose columns come from SelectColumns. The end of the rows is a success with
// an empty optional, distinct from an error. With `single` the statement is reset after its row; a
// caller reading several rows passes false and has to go on until the end or an error, both of
// which reset it.
Result<std::optional<StoredRow>> SqliteTable::QueryRow(sqlite3_stmt* statement, bool single) {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_DONE) {
        sqlite3_reset(statement);
        return std::optional<StoredRow>();
    }
    if (code != SQLITE_ROW) {
        sqlite3_reset(statement);
        return Fail(code, "reading a row");
    }
    StoredRow row;
    row.rowid = sqlite3_column_int64(statement, 0);
    row.fields.reserve(def_.fields.size());
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        // One past the field's place, because column 0 is the rowid.
        const int column = static_cast<int>(i) + 1;
        if (def_.fields[i].text) {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row.fields.emplace_back(std::string(text ? text : ""));
        } else {
            row.fields.emplace_back(std::int64_t{sqlite3_column_int64(statement, column)});
        }
    }
    if (single) sqlite3_reset(statement);
    return std::optional<StoredRow>(std::move(row));
}

// Returns the new row's rowid. `fields` holds the buffer's fields only; StoredValues adds the
// companions, so callers cannot store a path without its matching key text. The SQL depends on the
// table alone, so repeated adds reuse one prepared statement.
Result<std::int64_t> SqliteTable::Insert(const std::vector<Value>& fields) {
    std::string sql = "INSERT INTO " + std::string(def_.name) + " (";
    std::string marks;
    for (std::size_t i = 0; i < stored_columns_.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + stored_columns_[i];
        marks += i == 0 ? "?" : ", ?";
    }
    sqlite3_stmt* statement = Prepare(sql + ") VALUES (" + marks + ")");
    if (statement == nullptr) return Fail(last_code_, "adding a row");
    // These values come in the order of stored_columns_, which is what pairs each one with its
    // mark.
    const std::vector<Value> stored = StoredValues(def_, fields);
    for (std::size_t i = 0; i < stored.size(); ++i)
        Bind(statement, static_cast<int>(i) + 1, stored[i]);
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (code != SQLITE_DONE) return Fail(code, "adding a row");
    // Read at once, since the next insert on this connection replaces it.
    return std::int64_t{sqlite3_last_insert_rowid(db_)};
}

// Writes all the stored columns, changed or not, so the companions and the indexes over them
// follow the new field values.
Status SqliteTable::Update(std::int64_t rowid, const std::vector<Value>& fields) {
    std::string sql = "UPDATE " + std::string(def_.name) + " SET ";
    for (std::size_t i = 0; i < stored_columns_.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + stored_columns_[i] + " = ?";
    }
    sqlite3_stmt* statement = Prepare(sql + " WHERE rowid = ?");
    if (statement == nullptr) return Fail(last_code_, "changing a row");
    const std::vector<Value> stored = StoredValues(def_, fields);
    for (std::size_t i = 0; i < stored.size(); ++i)
        Bind(statement, static_cast<int>(i) + 1, stored[i]);
    // The rowid takes the mark after the values: for HISTORIAL, with seven stored columns, it is
    // parameter 8.
    sqlite3_bind_int64(statement, static_cast<int>(stored.size()) + 1, rowid);
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (code != SQLITE_DONE) return Fail(code, "changing a row");
    // SQLite counts a matched row even when its values stay the same, so zero means that the row
    // was deleted in the meantime.
    if (sqlite3_changes(db_) == 0) return Status::NotFound("the row is no longer there", path_);
    return Status::Ok();
}

// Deletes by place in stored order, so rows with equal key values are left alone.
Status SqliteTable::Remove(std::int64_t rowid) {
    sqlite3_stmt* statement = Prepare("DELETE FROM " + std::string(def_.name) + " WHERE rowid = ?");
    if (statement == nullptr) return Fail(last_code_, "deleting a row");
    sqlite3_bind_int64(statement, 1, rowid);
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (code != SQLITE_DONE) return Fail(code, "deleting a row");
    // The DELETE itself succeeds when nothing matches; the count is what tells the caller that the
    // row had already gone.
    if (sqlite3_changes(db_) == 0) return Status::NotFound("the row is no longer there", path_);
    return Status::Ok();
}

// Counts the whole table, including rows that a key's condition leaves out, so it can exceed the
// number a key scan returns.
Result<std::int64_t> SqliteTable::Count() {
    return QueryNumber("SELECT count(*) FROM " + std::string(def_.name), "counting rows");
}

// The number changes when another connection commits to the file, and not for this connection's
// own writes. It means something only when compared with an earlier answer from the same
// connection.
Result<std::int64_t> SqliteTable::DataVersion() {
    return QueryNumber("PRAGMA data_version", "asking for changes");
}

// For queries that give a single number. Getting no row counts as a failure too, and the reset
// ends the read before returning.
Result<std::int64_t> SqliteTable::QueryNumber(const std::string& sql, const std::string& what) {
    sqlite3_stmt* statement = Prepare(sql);
    if (statement == nullptr) return Fail(last_code_, what);
    const int code = sqlite3_step(statement);
    if (code != SQLITE_ROW) {
        sqlite3_reset(statement);
        return Fail(code, what);
    }
    const std::int64_t number = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return number;
}

// A rowid that is not there gives an empty optional rather than an error.
Result<std::optional<StoredRow>> SqliteTable::At(std::int64_t rowid) {
    sqlite3_stmt* statement =
        Prepare("SELECT " + SelectColumns() + " FROM " + def_.name + " WHERE rowid = ?");
    if (statement == nullptr) return Fail(last_code_, "reading a row");
    sqlite3_bind_int64(statement, 1, rowid);
    return QueryRow(statement);
}

// Takes the write lock now rather than at the first write, so a busy file is reported before the
// caller has done part of its work. Transactions do not nest: a second Begin fails.
Status SqliteTable::Begin() { return Execute("BEGIN IMMEDIATE"); }

// On failure the caller gets the reason the commit failed, whatever the rollback after it gives.
Status SqliteTable::Commit() {
    Status committed = Execute("COMMIT");
    // A busy or failed commit can leave the transaction open; it must not linger.
    if (!committed.ok() && sqlite3_get_autocommit(db_) == 0) Execute("ROLLBACK");
    return committed;
}

// SQLite leaves autocommit mode at BEGIN and returns to it at the end of the transaction,
// including when it rolls back by itself after an error.
bool SqliteTable::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// Some errors, a full disk among them, can make SQLite roll back by itself; a ROLLBACK after that
// would fail for want of a transaction, so it is skipped.
Status SqliteTable::Rollback() {
    if (sqlite3_get_autocommit(db_) != 0) return Status::Ok();
    return Execute("ROLLBACK");
}

// Picks a key's values out of a row buffer, in the key's order, with folded text in place of the
// fields. For HIS:INDARCHIVO the stored values at places 1, 4 and 5, counted from 0, are taken:
// ARCHIVO_KEY, DATE and TIME.
std::vector<Value> SqliteTable::KeyValues(const KeyDef& key,
                                          const std::vector<Value>& fields) const {
    const std::vector<Value> stored = StoredValues(def_, fields);
    std::vector<Value> values;
    // The outer loop runs over the key's columns because the result must follow the key's order,
    // not the table's.
    for (const char* column : key.columns) {
        for (std::size_t i = 0; i < stored_columns_.size(); ++i) {
            if (stored_columns_[i] == column) values.push_back(stored[i]);
        }
    }
    return values;
}

// Finds the row whose key columns all equal those of `fields`; with several, the one with the
// lowest rowid. Text is compared in its companion form, so letter case in a path does not matter.
Result<std::optional<StoredRow>> SqliteTable::Find(const KeyDef& key,
                                                   const std::vector<Value>& fields) {
    std::string sql = "SELECT " + SelectColumns() + " FROM " + def_.name + " WHERE ";
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        sql += (i == 0 ? "" : " AND ") + std::string(key.columns[i]) + " = ?";
    }
    // SQLite uses a partial index only when the query implies the index's condition, so it is
    // repeated here. It also means that an empty path finds nothing through ARC:INDICE.
    if (key.included != nullptr) sql += " AND " + std::string(key.included);
    sqlite3_stmt* statement = Prepare(sql + " ORDER BY " + KeyColumnList(key) + ", rowid LIMIT 1");
    if (statement == nullptr) return Fail(last_code_, "looking up a row");
    const std::vector<Value> values = KeyValues(key, fields);
    for (std::size_t i = 0; i < values.size(); ++i)
        Bind(statement, static_cast<int>(i) + 1, values[i]);
    return QueryRow(statement);
}

// Lists the distinct values of a key's first column, in order, by seeking from one value to the
// next instead of reading each row. With keys A, A, B it reads A, then the first value above A,
// which is B, then finds nothing above B. The first column must be text.
Result<std::vector<std::string>> SqliteTable::LeadingKeyValues(const KeyDef& key) {
    const std::string column = key.columns.front();
    // The condition "1" holds for all rows, so the AND added below is valid for a key without a
    // condition too.
    const std::string included = key.included != nullptr ? std::string(key.included) : "1";
    const std::string select = "SELECT " + column + " FROM " + def_.name + " WHERE " + included;
    const std::string order = " ORDER BY " + column + " LIMIT 1";
    sqlite3_stmt* first = Prepare(select + order);
    // Its text differs from the first statement's, so the cache keeps the two apart and both can
    // be used in turn.
    sqlite3_stmt* next = Prepare(select + " AND " + column + " > ?" + order);
    if (first == nullptr || next == nullptr) return Fail(last_code_, "reading the keys");
    // One read for all the seeks, unless a transaction of the caller's is already open.
    const bool own_read = sqlite3_get_autocommit(db_) != 0;
    if (own_read) {
        if (Status begun = Execute("BEGIN"); !begun.ok()) return begun;
    }
    std::vector<std::string> values;
    int code = sqlite3_step(first);
    while (code == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(first, 0));
        // Copied before the reset below, after which the text SQLite returned is no longer valid.
        values.emplace_back(text != nullptr ? text : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(first, 0)));
        sqlite3_reset(first);
        // The first statement has done its work after one row; from here both names mean the
        // repeated seek, so the top of the loop reads whichever was stepped last.
        first = next;
        sqlite3_reset(next);
        // Binding without a copy works because the string stays in place until the step below has
        // finished; after the vector next grows, the new last value is bound before another step.
        sqlite3_bind_text(next, 1, values.back().data(), static_cast<int>(values.back().size()),
                          SQLITE_STATIC);
        code = sqlite3_step(next);
    }
    sqlite3_reset(first);
    // The outcome is put together before the transaction is ended, because Fail reads the
    // connection's error text and the next statement would replace it.
    Status outcome = code == SQLITE_DONE ? Status::Ok() : Fail(code, "reading the keys");
    if (own_read) Execute(outcome.ok() ? "COMMIT" : "ROLLBACK");
    if (!outcome.ok()) return outcome;
    return values;
}

// Reads up to `limit` rows that follow `position`, and leaves no statement open, so the table may
// be changed between calls. Rows with equal keys are ordered by rowid. After ("A", 10, 5) at rowid
// 7 in HIS:INDARCHIVO, a row ("A", 10, 5) at rowid 8 and one ("A", 10, 6) at rowid 2 still follow,
// while ("A", 10, 5) at rowid 3 does not.
Result<std::vector<StoredRow>> SqliteTable::After(const ScanPosition& position, std::size_t limit) {
    std::string sql = "SELECT " + SelectColumns() + " FROM " + def_.name + " WHERE ";
    if (position.key == nullptr) {
        sql += "rowid > ? ORDER BY rowid";
    } else {
        const KeyDef& key = *position.key;
        std::string marks;
        // Runs one past the key's columns to add the mark for the rowid: HIS:INDARCHIVO has three
        // columns and gets four marks.
        for (std::size_t i = 0; i <= key.columns.size(); ++i) marks += i == 0 ? "?" : ", ?";
        sql += "(" + KeyColumnList(key) + ", rowid) > (" + marks + ")";
        // Rows outside the key's condition must not appear in its order, and SQLite needs the
        // condition to use the partial index.
        if (key.included != nullptr) sql += " AND " + std::string(key.included);
        sql += " ORDER BY " + KeyColumnList(key) + ", rowid";
    }
    sqlite3_stmt* statement = Prepare(sql + " LIMIT ?");
    if (statement == nullptr) return Fail(last_code_, "reading the next row");
    int index = 1;
    if (position.key != nullptr) {
        // There must be one value for each of the key's columns; with a different number, the
        // rowid and the limit below would be bound to the wrong marks.
        for (const Value& value : position.key_values) Bind(statement, index++, value);
    }
    sqlite3_bind_int64(statement, index++, position.rowid);
    sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(limit));
    std::vector<StoredRow> rows;
    for (;;) {
        // Passing false keeps the statement running between rows. The loop goes on until SQLite
        // reports the end, even once `limit` rows have come, and that last step resets the
        // statement.
        auto row = QueryRow(statement, false);
        // A failure part-way drops the rows already read, so the caller gets either the full page
        // or the error.
        if (!row.ok()) return row.status();
        if (!row.value()) break;
        rows.push_back(std::move(*row.value()));
    }
    return rows;
}

}  // namespace catalogue
