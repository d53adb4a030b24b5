// The manager of one catalogue table: it opens the table's file at its first use (creating
// a missing file, waiting out another program's lock, rebuilding damaged keys), counts the
// openers that share it, inserts rows with checks, and reports every failure of these through
// the error manager. It also carries the table's row operations, which never show anything
// and leave their outcome in the error state: code 0 and an empty text on success.
//
// A scan (Set, then Eof before each Next) holds nothing between calls: each Next gives the
// first row after the last one read, in the scan's order, so a deleted row never stops a scan
// and another running copy of the program is never blocked by it. Rows are read a few at a
// time (up to 256) and kept until any write through the same manager, so another program's
// changes show at the next batch. Single-threaded.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/schema.h"
#include "platform/error_manager.h"
#include "platform/status.h"

namespace catalogue {

class SqliteTable;

struct ManagerSettings {
    // How long a lock held by another program is waited for before access counts as denied.
    std::chrono::milliseconds lock_recovery{10'000};
};

// Error codes of the row operations besides the storage layer's own.
inline constexpr int kRecordNotFound = 35;
inline constexpr int kFileNotOpen = 37;
inline constexpr int kNoCurrentRecord = 33;

class TableManager {
public:
    TableManager(const TableDef& def, platform::ErrorManager& errors, ManagerSettings settings);
    virtual ~TableManager();
    TableManager(const TableManager&) = delete;
    TableManager& operator=(const TableManager&) = delete;

    // --- file manager ---
    // Raises the use count; the file is opened at the first operation that needs it.
    void OpenTable();
    // Opens the file now if it is not open yet.
    void MarkInUse();
    // Lowers the use count, not below 0; at 0 an open file is closed.
    void CloseTable();
    // Runs the field checks (showing their messages) and adds the buffer; reports failures
    // as notices. Returns 0 when the row was added, else the level of the notice shown.
    int InsertRow();
    // Checks field `field` (1-based) of the buffer; 0 when valid. Only config has a check.
    virtual int CheckField(int field, bool show_message);

    int use_count() const { return use_count_; }
    bool file_open() const { return store_ != nullptr; }
    bool read_only() const;
    const TableDef& def() const { return def_; }

    // --- row operations ---
    platform::Status Add();                   // appends the buffer as a new row
    platform::Status Put();                   // writes the buffer over the row last read
    platform::Status Delete();                // removes the row last read
    platform::Status Get(const KeyDef& key);  // first row whose key equals the buffer's
    platform::Status Set();                   // scan in stored order from the first row
    platform::Status Set(const KeyDef& key);  // scan in key order from the buffer's key
    platform::Status Next();                  // the next row of the scan into the buffer
    bool Eof();                               // true when the scan has no further row
    // The scan just set is to read about `rows` rows: its first batch reads that many at once
    // (up to 256) rather than growing from a few, so a page of a list costs one read.
    void ExpectRows(std::size_t rows);
    // Eof for a walk that must see every row: true at the end of the scan, and true as well
    // when the next rows cannot be read (an I/O error, another program's lock held past the
    // wait), which is then shown as the notice "File Read Error" and left in the error state
    // (code 0 at a true end), so the walk can tell that it ended early. Damaged pages are
    // "Invalid File" here as anywhere.
    bool WalkEnded();
    std::int64_t Records();  // the number of rows
    // The distinct values of the key's leading text (for a folded text, its companion: the
    // history's files by HIS:INDARCHIVO), in key order, one seek each; false when the table
    // cannot be read. Leaves the buffer and any scan as they were.
    bool LeadingKeyValues(const KeyDef& key, std::vector<std::string>& values);

    // True when the file is open in an earlier layout that has no such key: one that could be
    // opened for reading only, and so was not brought to this layout.
    bool LacksKey(const KeyDef& key) const;

    // A number that changes whenever another program has committed a change to the table's
    // file since it was last asked (this manager's own writes leave it as it is); none when
    // the file is not open or cannot be asked. Opens nothing, reads no row, shows nothing.
    std::optional<std::int64_t> ChangeStamp();

    // The stored position of the row last read or added, for Reget; none before that.
    std::optional<std::int64_t> Position() const { return last_read_; }
    // Reads the row stored at `position` into the buffer and makes it the row last read,
    // leaving a running scan where it was. Fails (no row last read) when it is gone.
    platform::Status Reget(std::int64_t position);

    // Groups the writes that follow into one transaction, holding the table's write lock
    // until Commit or Rollback: they reach the file together at Commit, or not at all. Reads
    // through this manager see the group's writes. A commit that fails is rolled back; when
    // the transaction added rows, that is shown as the notice of a failed InsertRow ("Record
    // Insert Error"), as those rows were not created after all.
    platform::Status BeginTransaction();
    platform::Status Commit();
    void Rollback();

    int ErrorCode() const { return error_code_; }
    const std::string& ErrorText() const { return error_text_; }

protected:
    virtual std::vector<Value> BufferFields() const = 0;
    virtual void LoadBuffer(const std::vector<Value>& fields) = 0;
    platform::ErrorManager& errors() { return errors_; }

private:
    bool EnsureOpen();
    void OpenFile();
    bool OpenStore(const std::string& native_path, bool read_only);
    void DenyWriteAccessAndOpenReadOnly(const std::string& native_path);
    void OpenLegacyInPlace(const std::string& native_path);
    void RaiseInvalidFile(const platform::Status& status);
    platform::Status Record(platform::Status status);
    // Record for a write: one that failed and ended the transaction it was in loses the rest
    // of it (transaction_lost_).
    platform::Status Written(platform::Status status);
    void EndTransaction();
    platform::Status NotOpen();
    platform::Status FetchAhead();
    void DropReadAhead();

    static constexpr std::size_t kFirstReadAhead = 4;
    static constexpr std::size_t kMostReadAhead = 256;
    platform::Status ReadInto(platform::Result<std::optional<StoredRow>> row);
    platform::MessageFields FieldsFor(const platform::Status& status) const;

    const TableDef& def_;
    platform::ErrorManager& errors_;
    ManagerSettings settings_;
    int use_count_ = 0;
    std::unique_ptr<SqliteTable> store_;

    bool in_transaction_ = false;
    bool added_in_transaction_ = false;  // whether a failed commit loses rows the user expects
    bool told_in_transaction_ = false;   // a row of it could not be written, and the user knows
    // Why SQLite rolled the transaction back by itself after a write failed; every later write
    // of it is refused, so that none reaches the file on its own.
    std::optional<platform::Status> transaction_lost_;

    std::optional<std::int64_t> last_read_;  // rowid of the row last read
    ScanPosition scan_;
    bool scan_started_ = false;
    // Rows after the scan's position, read ahead; dropped by every write and every Set.
    std::deque<StoredRow> ahead_;
    std::size_t read_ahead_ = kFirstReadAhead;  // grows while a scan runs undisturbed

    int error_code_ = 0;
    std::string error_text_;
};

}  // namespace catalogue
