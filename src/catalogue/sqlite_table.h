// One catalogue table in its SQLite file: creating the file, checking its layout and keys,
// and the row statements the row operations need. Internal to the catalogue; shows nothing.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/schema.h"
#include "platform/status.h"

namespace catalogue {

class SqliteTable {
public:
    enum class Access { kReadWrite, kReadOnly };

    // Builds an empty table file at `native_path` through a temporary beside it, so that no
    // half-made catalogue ever stands under the real name. kBusy when another program
    // created the file meanwhile (the caller then opens that one).
    static platform::Status Create(const std::string& native_path, const TableDef& def);

    // Writes a new table file holding `rows` (field values in stored order) at `native_path`,
    // which must not exist; on failure nothing is left there.
    static platform::Status BuildFile(const std::string& native_path, const TableDef& def,
                                      const std::vector<std::vector<Value>>& rows);

    // A table held in memory, read-only, with `rows`: how a legacy file is read in place.
    static platform::Result<std::unique_ptr<SqliteTable>> InMemory(
        const TableDef& def, const std::vector<std::vector<Value>>& rows);

    // Opens an existing file; `busy_wait` is how long a lock held by another program is
    // waited for. Nothing is written.
    static platform::Result<std::unique_ptr<SqliteTable>> Open(const std::string& native_path,
                                                               const TableDef& def, Access access,
                                                               std::chrono::milliseconds busy_wait);
    ~SqliteTable();

    Access access() const { return access_; }

    // Brings a file of an earlier layout to this one, in one transaction (the columns added
    // and filled, the keys made, the version set): on failure the file is left as it was, and
    // the failure is kIoError (kBusy when another program holds the write lock, kInvalidArgument
    // when the file cannot be written), never kCorrupt, unless the file does not have the
    // earlier layout's columns. Does nothing to a file of this layout or of none of ours.
    platform::Status UpgradeLayout();
    // kCorrupt when the file is not a catalogue table of this layout or, open for reading only,
    // of an earlier one.
    platform::Status CheckLayout();
    // kCorrupt when an index of the file's layout is missing or is not the key it should be.
    platform::Status CheckKeys();
    // Whether the file, as its layout was found by CheckLayout, has the key.
    bool HasKey(const KeyDef& key) const { return key.since <= layout_version_; }
    // Drops and makes again every key, and the companion texts they order by, in one
    // transaction: on failure the file is left as it was.
    platform::Status RebuildKeys();
    // kInvalidArgument when the file was opened for writing but SQLite could only read it.
    platform::Status WritableFile();
    // Takes and releases the write lock: kBusy when another program holds it past the wait.
    platform::Status ProbeWriteAccess();
    // The rollback journal with full sync: a connection that only reads makes no file beside
    // the table (a write-ahead log would make two, even for a reader), and it works on network
    // file systems too.
    platform::Status ChooseJournal();

    platform::Result<std::int64_t> Insert(const std::vector<Value>& fields);
    platform::Status Update(std::int64_t rowid, const std::vector<Value>& fields);
    platform::Status Remove(std::int64_t rowid);
    platform::Result<std::int64_t> Count();
    // SQLite's data_version: a number that differs from the last one read whenever another
    // connection has committed a change to the file meanwhile. Reads no row.
    platform::Result<std::int64_t> DataVersion();
    // The row stored at `rowid`; none when it is no longer there.
    platform::Result<std::optional<StoredRow>> At(std::int64_t rowid);

    // A transaction holding the write lock from its start (waiting as Open's `busy_wait`
    // says). A commit that fails is rolled back, so nothing of it reaches the file.
    platform::Status Begin();
    platform::Status Commit();
    platform::Status Rollback();
    // Whether a transaction is open: SQLite rolls one back by itself when a write in it fails
    // for want of space or of the disk (the rollback journal cannot be written).
    bool InTransaction() const;
    // The first row, in the key's order, whose key equals the one of `fields`.
    platform::Result<std::optional<StoredRow>> Find(const KeyDef& key,
                                                    const std::vector<Value>& fields);
    // The distinct values of the key's leading column, a text (for a folded text, its
    // companion), in key order: one seek through the key for each, all in one read, so that
    // they cost one lookup per value, never a read of every row.
    platform::Result<std::vector<std::string>> LeadingKeyValues(const KeyDef& key);
    // Up to `limit` rows after `position`, in the scan's order; none at the end.
    platform::Result<std::vector<StoredRow>> After(const ScanPosition& position, std::size_t limit);

    // The key's values of a row's fields, in key order.
    std::vector<Value> KeyValues(const KeyDef& key, const std::vector<Value>& fields) const;

    // The SQLite result code and text of the last failure, for messages.
    int last_code() const { return last_code_; }

private:
    SqliteTable(sqlite3* db, const TableDef& def, std::string path, Access access);
    // The schema and `rows` into an empty database, in one transaction.
    static platform::Status Build(sqlite3* db, const TableDef& def,
                                  const std::vector<std::vector<Value>>& rows);
    // RebuildKeys' steps, inside its transaction.
    platform::Status RemakeKeys();
    // UpgradeLayout's steps from the layout `version`, inside its transaction.
    platform::Status Upgrade(int version);
    platform::Result<std::int64_t> StoredVersion();
    // Compares the file's columns with those of the layout `version`.
    platform::Status CheckColumns(int version);
    sqlite3_stmt* Prepare(const std::string& sql);
    // The one number the statement `sql` gives; `what` names it in a failure.
    platform::Result<std::int64_t> QueryNumber(const std::string& sql, const std::string& what);
    platform::Status Fail(int code, const std::string& what);
    platform::Status Execute(const std::string& sql);
    // Steps `statement` once; `single`: reset it after the row, as for a lookup.
    platform::Result<std::optional<StoredRow>> QueryRow(sqlite3_stmt* statement,
                                                        bool single = true);
    std::string SelectColumns() const;

    sqlite3* db_;
    const TableDef& def_;
    std::string path_;
    Access access_;
    std::vector<std::string> stored_columns_;
    int layout_version_ = kSchemaVersion;
    std::map<std::string, sqlite3_stmt*> statements_;
    int last_code_ = SQLITE_OK;
};

}  // namespace catalogue
