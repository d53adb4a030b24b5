/*
 * Keeps a size and a hash for each destination key in the HUELLAS table of an existing SQLite
 * history file. Open checks the file's layout number and prepares the connection that the other
 * methods share. All loads the whole table into a map, while Change applies removals and additions
 * in one transaction, with Write doing the work inside it. The table is made on the first write
 * that needs it, so reading has to cope with its absence. Failures after opening go through Fail,
 * which reads the connection's last error and so must run before any other call on it.
 */
#include "catalogue/version_hashes.h"

#include <sqlite3.h>

#include "catalogue/schema.h"
#include "platform/native_file.h"
#include "platform/path.h"

namespace catalogue {

using platform::Result;
using platform::Status;

namespace {

constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS HUELLAS (DESTINO TEXT NOT NULL, DESTINO_KEY TEXT NOT NULL "
    "PRIMARY KEY, SIZE INTEGER NOT NULL, HASH TEXT NOT NULL)";

// A statement prepared for one use, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves statement_ null and its code in code_, so callers test ok() before
    // stepping.
    Statement(sqlite3* db, const char* sql) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return code_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return statement_; }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the view need not
    // outlive the call.
    void Bind(int index, std::string_view text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    int code_ = SQLITE_OK;
};

}  // namespace

Result<std::unique_ptr<VersionHashes>> VersionHashes::Open(std::chrono::milliseconds busy_wait) {
    const std::string native = platform::PathResolver().Resolve(HistorialDef().file);
    const platform::SqliteFileName file = platform::SqliteFileNameOf(native);
    sqlite3* raw = nullptr;
    // Never created here: a missing history file is its table manager's to make.
    const int opened = sqlite3_open_v2(file.path.c_str(), &raw, SQLITE_OPEN_READWRITE, file.vfs);
    // Ownership is taken before the result is checked, because SQLite usually hands back a handle
    // even when opening fails, and it must still be closed.
    std::unique_ptr<VersionHashes> hashes(new VersionHashes(raw, native));
    if (opened != SQLITE_OK) {
        return Status::IoError(raw != nullptr ? sqlite3_errmsg(raw) : "out of memory", native);
    }
    // Set before the first read, so that statements wait for a lock held elsewhere instead of
    // failing at once.
    sqlite3_busy_timeout(raw, static_cast<int>(busy_wait.count()));
    Statement version(raw, "PRAGMA user_version");
    // Opening does not read the file's contents, so a file that is no database first shows itself
    // here.
    if (!version.ok() || sqlite3_step(version.get()) != SQLITE_ROW) {
        return Status::Corrupt("not a catalogue file: " + std::string(sqlite3_errmsg(raw)), native);
    }
    // Every layout of ours keeps HUELLAS alike.
    if (const std::int64_t layout = sqlite3_column_int64(version.get(), 0);
        layout < kFirstSchemaVersion || layout > kSchemaVersion) {
        return Status::Corrupt("not a catalogue file of this layout", native);
    }
    // The setting belongs to the connection, not the file, so each Open has to make it. FULL syncs
    // at every commit.
    if (Status synced = hashes->Execute("PRAGMA synchronous = FULL"); !synced.ok()) return synced;
    return hashes;
}

VersionHashes::~VersionHashes() { sqlite3_close_v2(db_); }

Status VersionHashes::Fail(const std::string& what) {
    const std::string text = what + ": " + sqlite3_errmsg(db_);
    const int code = sqlite3_errcode(db_);
    // Extended result codes are off by default, so these primary codes also cover their variants.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return Status::Busy(text, path_);
    if (code == SQLITE_READONLY || code == SQLITE_PERM) return Status::InvalidArgument(text, path_);
    return Status::IoError(text, path_);
}

Status VersionHashes::Execute(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Fail("cannot write the versions' hashes");
    }
    return Status::Ok();
}

bool VersionHashes::HasTable() {
    Statement table(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'HUELLAS'");
    return table.ok() && sqlite3_step(table.get()) == SQLITE_ROW;
}

Result<std::unordered_map<std::string, RecordedHash>> VersionHashes::All() {
    std::unordered_map<std::string, RecordedHash> all;
    // A file that has never had a hash recorded gives an empty map, not an error.
    if (!HasTable()) return all;
    Statement rows(db_, "SELECT DESTINO_KEY, SIZE, HASH FROM HUELLAS");
    if (!rows.ok()) return Fail("cannot read the versions' hashes");
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(rows.get())) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        const auto* hash = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 2));
        // The column pointers last only until the next step, so the text is copied into the map
        // here. A null pointer must not reach std::string.
        all[key != nullptr ? key : ""] = {
            static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), 1)),
            hash != nullptr ? hash : ""};
    }
    // The loop also ends on an error; this check keeps a partly filled map from passing as
    // complete.
    if (code != SQLITE_DONE) return Fail("cannot read the versions' hashes");
    return all;
}

Status VersionHashes::Change(const std::vector<HashRow>& kept,
                             const std::vector<std::string>& forgotten) {
    // With only removals and no table there is nothing to delete, so the table is not created just
    // for that.
    if (kept.empty() && (forgotten.empty() || !HasTable())) return Status::Ok();
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here and not
    // halfway through the changes.
    if (Status began = Execute("BEGIN IMMEDIATE"); !began.ok()) return began;
    Status written = Write(kept, forgotten);
    if (written.ok()) written = Execute("COMMIT");
    // Also needed after a failed COMMIT, which can leave the transaction open. The rollback's own
    // result is dropped so that the first error is the one returned.
    if (!written.ok()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return written;
}

Status VersionHashes::Write(const std::vector<HashRow>& kept,
                            const std::vector<std::string>& forgotten) {
    // Runs inside the transaction begun by Change, so a rollback also undoes the creation of the
    // table.
    if (Status made = Execute(kCreateTable); !made.ok()) return made;
    Statement forget(db_, "DELETE FROM HUELLAS WHERE DESTINO_KEY = ?");
    if (!forget.ok()) return Fail("cannot write the versions' hashes");
    // Removals come before additions, so a key in both lists ends up recorded. Deleting an absent
    // key is no error.
    for (const std::string& key : forgotten) {
        sqlite3_reset(forget.get());
        forget.Bind(1, key);
        if (sqlite3_step(forget.get()) != SQLITE_DONE) {
            return Fail("cannot write the versions' hashes");
        }
    }
    Statement keep(db_,
                   "INSERT OR REPLACE INTO HUELLAS (DESTINO, DESTINO_KEY, SIZE, HASH) "
                   "VALUES (?, ?, ?, ?)");
    if (!keep.ok()) return Fail("cannot write the versions' hashes");
    for (const HashRow& row : kept) {
        // A statement that has been stepped must be reset before it accepts new bindings; on the
        // first pass this does nothing.
        sqlite3_reset(keep.get());
        keep.Bind(1, row.destino);
        keep.Bind(2, row.key);
        // SQLite integers are signed 64-bit; the cast in All reverses this one.
        sqlite3_bind_int64(keep.get(), 3, static_cast<sqlite3_int64>(row.recorded.size));
        keep.Bind(4, row.recorded.hash);
        // DESTINO_KEY is the primary key, so OR REPLACE overwrites an earlier row, and of two kept
        // rows with one key the later stays.
        if (sqlite3_step(keep.get()) != SQLITE_DONE) {
            return Fail("cannot write the versions' hashes");
        }
    }
    return Status::Ok();
}

}  // namespace catalogue
