/*
 * Keeps one catalogue table behind a single row buffer: opens its file on first need, reads rows
 * by key or by a scan, writes them back, and reports failures through a Status, a recorded code
 * and messages to the user. OpenTable merely counts a user; EnsureOpen opens the store while one
 * is counted, and the last CloseTable drops it. Set starts a scan and Next delivers its rows from
 * a queue filled in growing batches. A row read or added leaves its rowid in last_read_, which Put
 * and Delete need. Transaction flags are shared by the writes and cleared together in
 * EndTransaction.
 */
#include "catalogue/table_manager.h"

#include <algorithm>
#include <climits>

#include "catalogue/legacy_rows.h"
#include "catalogue/sqlite_table.h"
#include "platform/native_file.h"
#include "platform/path.h"

namespace catalogue {

using platform::MessageId;
using platform::Status;
using platform::StatusKind;

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";  // followed by a zero byte

// sizeof counts the literal's closing zero, so 16 bytes are compared: 15 characters and the zero.
// Another program's SQLite file passes too; CheckLayout is what refuses it.
bool IsOurStore(const std::string& first_bytes) {
    return first_bytes.size() >= sizeof kSqliteHeader &&
           first_bytes.compare(0, sizeof kSqliteHeader, kSqliteHeader, sizeof kSqliteHeader) == 0;
}

// Several kinds share a number (kBusy, kInUse and kInvalidArgument all give 5), so the kind cannot
// be told back from the code. Decisions have to use the Status itself.
int CodeOf(const Status& status) {
    switch (status.kind()) {
        case StatusKind::kOk: return 0;
        case StatusKind::kNotFound: return kRecordNotFound;
        case StatusKind::kBusy:
        case StatusKind::kInUse: return 5;
        case StatusKind::kCorrupt: return 47;
        case StatusKind::kInvalidArgument: return 5;
        case StatusKind::kIoError:
        case StatusKind::kChanged:
        case StatusKind::kNotDurable: return 90;
    }
    return 90;
}

}  // namespace

TableManager::TableManager(const TableDef& def, platform::ErrorManager& errors,
                           ManagerSettings settings)
    : def_(def), errors_(errors), settings_(settings) {}

// The connection goes first, taking an open transaction and its lock with it; then notices still
// held are released, or the error manager would go on holding them.
TableManager::~TableManager() {
    store_.reset();
    EndTransaction();
}

// False also when no store is open, so false alone does not mean the table can be written.
bool TableManager::read_only() const {
    return store_ != nullptr && store_->access() == SqliteTable::Access::kReadOnly;
}

void TableManager::OpenTable() { ++use_count_; }

void TableManager::MarkInUse() {
    if (use_count_ > 0 && store_ == nullptr) OpenFile();
}

void TableManager::CloseTable() {
    // A surplus close changes nothing, so the count cannot fall below zero.
    if (use_count_ == 0) return;
    if (--use_count_ == 0) {
        store_.reset();  // a transaction still open is rolled back with the connection
        EndTransaction();
        // Without this, a Put after the next opening could write to a row read before the close.
        last_read_.reset();
        DropReadAhead();
        scan_started_ = false;
    }
}

platform::MessageFields TableManager::FieldsFor(const Status& status) const {
    return {{"File", def_.name_in_messages}, {"ErrorText", status.message()}};
}

// Closes the store as well: callers must not touch store_ afterwards, and the next EnsureOpen
// tries the file afresh.
void TableManager::RaiseInvalidFile(const Status& status) {
    // Read before the store is dropped below; 0 when the file was refused before a store was
    // opened.
    const int driver_code = store_ != nullptr ? store_->last_code() : 0;
    errors_.Throw(MessageId::kInvalidFile, {{"File", def_.name_in_messages},
                                            {"ErrorCode", std::to_string(CodeOf(status))},
                                            {"Error", "Invalid File structure"},
                                            {"FileErrorCode", std::to_string(driver_code)},
                                            {"FileError", status.message()}});
    store_.reset();
}

// A failure is told to the user here and leaves store_ unchanged, so callers just test the result
// or store_.
bool TableManager::OpenStore(const std::string& native_path, bool read_only) {
    auto opened = SqliteTable::Open(
        native_path, def_,
        read_only ? SqliteTable::Access::kReadOnly : SqliteTable::Access::kReadWrite,
        settings_.lock_recovery);
    if (!opened.ok()) {
        errors_.Throw(MessageId::kOpenFailed, FieldsFor(opened.status()));
        return false;
    }
    store_ = std::move(opened.value());
    return true;
}

// Chooses by the file's first bytes whether to create, migrate, read in place or refuse it. Ends
// either with an open store_ that passed its checks, or with store_ null and the user told.
void TableManager::OpenFile() {
    const std::string native = platform::PathResolver().Resolve(def_.file);
    // Enough for a TopSpeed header as well as a SQLite one.
    const auto start = platform::ReadFileStart(native, 512);
    // A file created here, like one migrated below, goes on to be opened and checked as an
    // existing one would be.
    if (!start.ok() && start.status().kind() == StatusKind::kNotFound) {
        const Status created = SqliteTable::Create(native, def_);
        // kBusy: another program created it in the same moment; open that one.
        if (!created.ok() && created.kind() != StatusKind::kBusy) {
            errors_.Throw(MessageId::kCreateFailed, FieldsFor(created));
            return;
        }
    } else if (!start.ok()) {
        errors_.Throw(MessageId::kOpenFailed, FieldsFor(start.status()));
        return;
    } else if (IsLegacyFile(*start)) {
        if (def_.reads_legacy_in_place) {
            OpenLegacyInPlace(native);
            return;
        }
        if (const Status migrated = MigrateLegacyFile(native, def_); !migrated.ok()) {
            // A file that could not be read is damaged; one that could not be written anew (a
            // full disk) is not, and the user must not be told it is.
            if (migrated.kind() == StatusKind::kCorrupt ||
                migrated.kind() == StatusKind::kInvalidArgument) {
                RaiseInvalidFile(migrated);
            } else {
                errors_.Throw(MessageId::kOpenFailed, FieldsFor(migrated));
            }
            return;
        }
    } else if (!IsOurStore(*start)) {
        RaiseInvalidFile(Status::Corrupt("not a catalogue file", native));
        return;
    }

    if (!OpenStore(native, false)) return;
    // A file SQLite could open only for reading (read-only for this user, or on a read-only
    // file system) goes the way of a denied write access at once.
    Status layout = store_->WritableFile();
    // The upgrade must precede the check: opened for writing, CheckLayout accepts the present
    // layout alone and would call an earlier one corrupt.
    if (layout.ok()) layout = store_->UpgradeLayout();
    if (layout.ok()) layout = store_->CheckLayout();
    if (layout.ok()) {
        // Finds another program's lock at opening, so that the table turns read-only now and not
        // at its first write.
        const Status probe = store_->ProbeWriteAccess();
        if (!probe.ok()) layout = probe;
    }
    // Read-only, a file of an earlier layout is read as it is.
    if (layout.kind() == StatusKind::kBusy || layout.kind() == StatusKind::kInvalidArgument) {
        DenyWriteAccessAndOpenReadOnly(native);
        if (store_ == nullptr) return;
        // The check is repeated because this is a new connection, and HasKey relies on the layout
        // that CheckLayout found in it. If it is busy again, the opening is given up.
        layout = store_->CheckLayout();
        if (layout.kind() == StatusKind::kBusy) {
            errors_.Throw(MessageId::kOpenFailed, FieldsFor(layout));
            store_.reset();
            return;
        }
    }
    if (!layout.ok()) {
        if (layout.kind() == StatusKind::kCorrupt) {
            RaiseInvalidFile(layout);
        } else {
            errors_.Throw(MessageId::kOpenFailed, FieldsFor(layout));
            // RaiseInvalidFile drops the store itself; this branch has to do it, or EnsureOpen
            // would take the unchecked store for an open one.
            store_.reset();
        }
        return;
    }

    if (!store_->CheckKeys().ok()) {
        errors_.Throw(MessageId::kInvalidKey, FieldsFor(Status::Ok()));
        // Keys cannot be remade in a file open for reading, so a bad key there leaves the table
        // closed.
        const Status rebuilt = read_only()
                                   ? Status::InvalidArgument("the file is open for reading only")
                                   : store_->RebuildKeys();
        if (!rebuilt.ok()) {
            errors_.Throw(MessageId::kRebuildKeyFailed, FieldsFor(rebuilt));
            store_.reset();
            return;
        }
    }
    if (!read_only()) store_->ChooseJournal();
}

// The rows are all copied into memory at once: a later change to the legacy file shows only after
// the table is closed and opened again.
void TableManager::OpenLegacyInPlace(const std::string& native_path) {
    auto rows = ReadLegacyRows(native_path, def_);
    if (!rows.ok()) {
        RaiseInvalidFile(rows.status());
        return;
    }
    auto table = SqliteTable::InMemory(def_, *rows);
    if (!table.ok()) {
        errors_.Throw(MessageId::kOpenFailed, FieldsFor(table.status()));
        return;
    }
    store_ = std::move(table.value());
}

void TableManager::DenyWriteAccessAndOpenReadOnly(const std::string& native_path) {
    // The writing connection is closed before the message and the second opening; if that opening
    // fails, store_ stays null, which OpenFile tests for.
    store_.reset();
    errors_.Throw(MessageId::kAccessDenied, FieldsFor(Status::Ok()));
    OpenStore(native_path, true);
}

// After a failed opening store_ is still null, so the next operation tries again and may raise the
// message again.
bool TableManager::EnsureOpen() {
    if (use_count_ == 0) return false;
    if (store_ == nullptr) OpenFile();
    return store_ != nullptr;
}

// Success is recorded too, as code 0, so an earlier failure does not linger. Returning the status
// lets callers record and return in one step.
Status TableManager::Record(Status status) {
    error_code_ = CodeOf(status);
    error_text_ = status.ToString();
    return status;
}

// Leaves scan_ alone: it stands at the last row delivered, so the next fetch reads the dropped
// rows anew, with whatever was written meanwhile.
void TableManager::DropReadAhead() {
    ahead_.clear();
    read_ahead_ = kFirstReadAhead;
}

Status TableManager::NotOpen() {
    Status status = Record(Status::IoError("File Not Open"));
    // Record has just set 90, the code of kIoError; this replaces it, so it must come after.
    error_code_ = kFileNotOpen;
    return status;
}

// Zero accepts the field; another value stops InsertRow before anything is written and becomes its
// result.
int TableManager::CheckField(int, bool) { return 0; }

int TableManager::InsertRow() {
    if (!EnsureOpen()) {
        errors_.Throw(MessageId::kInsertFailed, FieldsFor(Status::IoError("the file is not open")));
        return 1;
    }
    // Fields are numbered from 1: a table of three is checked as 1, 2, 3.
    for (int field = 1; field <= static_cast<int>(def_.fields.size()); ++field) {
        if (const int level = CheckField(field, true); level != 0) return level;
    }
    const Status added = Add();
    if (added.ok()) return 0;
    // SQLite's own code tells a duplicate from other failures, which the status kind alone may
    // not.
    if (store_->last_code() == SQLITE_CONSTRAINT_UNIQUE) {
        for (const KeyDef& key : def_.keys) {
            if (key.unique) {
                errors_.Throw(MessageId::kDuplicateKey, {{"Message", key.name_in_messages}});
                return 1;
            }
        }
    }
    // The rows of one transaction are lost together: the user is told once.
    if (!told_in_transaction_) errors_.Throw(MessageId::kInsertFailed, FieldsFor(added));
    // Stays false outside a transaction, so there each failed insert is told. Inside one it
    // silences later failures, and Commit's message too.
    told_in_transaction_ = in_transaction_;
    return 1;
}

// Notices when SQLite has ended the transaction by itself and keeps the first reason. Add, Put and
// Delete then refuse with it; otherwise later writes would each be committed alone, outside the
// transaction the caller believes is open.
Status TableManager::Written(Status status) {
    if (!status.ok() && in_transaction_ && !transaction_lost_ && !store_->InTransaction()) {
        transaction_lost_ = Status::IoError(
            "the transaction was rolled back when a write of it failed: " + status.message(),
            status.path());
    }
    return Record(std::move(status));
}

Status TableManager::Add() {
    if (!EnsureOpen()) return NotOpen();
    if (transaction_lost_) return Record(*transaction_lost_);
    // Rows already queued would hide the new row from a running scan.
    DropReadAhead();
    const auto added = store_->Insert(BufferFields());
    if (!added.ok()) return Written(added.status());
    if (in_transaction_) added_in_transaction_ = true;
    // The new row counts as read, so Put or Delete can follow at once.
    last_read_ = added.value();
    return Record(Status::Ok());
}

// Replaces the whole row at last_read_ with the buffer, whatever the buffer's key says; last_read_
// stays set, so a further Put reaches the same row.
Status TableManager::Put() {
    if (!EnsureOpen()) return NotOpen();
    if (transaction_lost_) return Record(*transaction_lost_);
    if (!last_read_) return Record(Status::NotFound("no row has been read"));
    DropReadAhead();
    return Written(store_->Update(*last_read_, BufferFields()));
}

Status TableManager::Delete() {
    if (!EnsureOpen()) return NotOpen();
    if (transaction_lost_) return Record(*transaction_lost_);
    if (!last_read_) return Record(Status::NotFound("no row has been read"));
    DropReadAhead();
    const Status removed = store_->Remove(*last_read_);
    // Kept when the removal fails, so that Delete can be tried again; after a success a second
    // Delete gives kNotFound.
    if (removed.ok()) last_read_.reset();
    return Written(removed);
}

// The buffer and last_read_ change only when a row was found.
Status TableManager::ReadInto(platform::Result<std::optional<StoredRow>> row) {
    if (!row.ok()) return Record(row.status());
    if (!row.value()) return Record(Status::NotFound("Record Not Found"));
    LoadBuffer(row.value()->fields);
    last_read_ = row.value()->rowid;
    return Record(Status::Ok());
}

Status TableManager::Reget(std::int64_t position) {
    if (!EnsureOpen()) return NotOpen();
    // Cleared first, so that after a failed read Put and Delete have no earlier row to act on.
    last_read_.reset();
    return ReadInto(store_->At(position));
}

Status TableManager::BeginTransaction() {
    if (!EnsureOpen()) return NotOpen();
    const Status began = store_->Begin();
    // If Begin fails this is false: no notices are held, and later writes are not treated as part
    // of a transaction.
    in_transaction_ = began.ok();
    added_in_transaction_ = false;
    // The write lock is held until Commit or Rollback: a message window must not wait then.
    if (in_transaction_) errors_.HoldNotices();
    return Record(began);
}

Status TableManager::Commit() {
    if (!EnsureOpen()) return NotOpen();
    // A transaction SQLite has already rolled back leaves nothing to commit, so its stored reason
    // is the answer.
    const Status committed = transaction_lost_ ? *transaction_lost_ : store_->Commit();
    if (!committed.ok()) {
        // Rows read ahead inside the transaction may be gone with it.
        DropReadAhead();
        // Rows added without error are lost as well when the commit fails: three good inserts and
        // a full disk at Commit give one message, not three.
        if (added_in_transaction_ && !told_in_transaction_) {
            errors_.Throw(MessageId::kInsertFailed, FieldsFor(committed));
        }
    }
    EndTransaction();
    return Record(committed);
}

// Can be called with no transaction open: notices are released only if BeginTransaction held them,
// which keeps the two calls paired.
void TableManager::EndTransaction() {
    if (in_transaction_) errors_.ReleaseNotices();
    in_transaction_ = added_in_transaction_ = told_in_transaction_ = false;
    transaction_lost_.reset();
}

// Does not open a closed store, since its transaction went with the connection; the flags and held
// notices are cleared either way.
void TableManager::Rollback() {
    if (store_ != nullptr) {
        DropReadAhead();
        Record(store_->Rollback());
    }
    EndTransaction();
}

// Looks up by the key fields now in the buffer. Among duplicates the first in key order is read,
// and a running scan keeps its place.
Status TableManager::Get(const KeyDef& key) {
    if (!EnsureOpen()) return NotOpen();
    return ReadInto(store_->Find(key, BufferFields()));
}

Status TableManager::Set() {
    if (!EnsureOpen()) return NotOpen();
    DropReadAhead();
    // Without a key the scan goes by rowid; SQLite numbers rows from 1, so 0 stands before the
    // first.
    scan_ = ScanPosition{nullptr, {}, 0};
    scan_started_ = true;
    return Record(Status::Ok());
}

Status TableManager::Set(const KeyDef& key) {
    if (!EnsureOpen()) return NotOpen();
    DropReadAhead();
    // The lowest possible rowid puts the position before all rows with the buffer's key, so they
    // are included: with keys A, B, B, C and B in the buffer, Next gives the first B. The scan
    // keeps a pointer to the key, which must outlive it.
    scan_ = ScanPosition{&key, store_->KeyValues(key, BufferFields()), LLONG_MIN};
    scan_started_ = true;
    return Record(Status::Ok());
}

Status TableManager::Next() {
    if (!EnsureOpen()) return NotOpen();
    if (!scan_started_) return Record(Status::NotFound("no scan has been started"));
    if (ahead_.empty()) {
        if (const Status fetched = FetchAhead(); !fetched.ok()) return Record(fetched);
    }
    if (ahead_.empty()) return Record(Status::NotFound("Record Not Found: the scan is at its end"));
    StoredRow row = std::move(ahead_.front());
    ahead_.pop_front();
    // The position follows the row delivered, not the last one fetched, so dropping the queue
    // neither skips nor repeats rows.
    scan_.rowid = row.rowid;
    if (scan_.key != nullptr) scan_.key_values = store_->KeyValues(*scan_.key, row.fields);
    LoadBuffer(row.fields);
    last_read_ = row.rowid;
    return Record(Status::Ok());
}

// To be called with the queue empty: it reads on from scan_, and rows still queued would be
// fetched twice. Success with the queue still empty means the end of the scan.
Status TableManager::FetchAhead() {
    auto rows = store_->After(scan_, read_ahead_);
    if (!rows.ok()) {
        // Damaged pages are a damaged file, never the end of the table: a walk that took them
        // for one would skip every row after them without a word.
        if (rows.status().kind() == StatusKind::kCorrupt) RaiseInvalidFile(rows.status());
        return rows.status();
    }
    for (StoredRow& row : rows.value()) ahead_.push_back(std::move(row));
    // A short scan reads few rows in vain, while a long one needs ever fewer fetches, up to the
    // cap.
    read_ahead_ = std::min(read_ahead_ * 2, kMostReadAhead);
    return Status::Ok();
}

// Call it after Set, which puts the batch size back to the first one. While rows are queued the
// hint is ignored.
void TableManager::ExpectRows(std::size_t rows) {
    if (ahead_.empty()) read_ahead_ = std::clamp(rows, kFirstReadAhead, kMostReadAhead);
}

// May fetch a batch, but leaves the buffer and last_read_ alone. A failed read gives true as well
// and is not recorded; WalkEnded tells the two apart.
bool TableManager::Eof() {
    if (!EnsureOpen() || !scan_started_) return true;
    if (ahead_.empty() && !FetchAhead().ok()) return true;
    return ahead_.empty();
}

bool TableManager::WalkEnded() {
    if (!EnsureOpen()) {
        NotOpen();
        return true;
    }
    if (!scan_started_) {
        Record(Status::NotFound("no scan has been started"));
        return true;
    }
    if (ahead_.empty()) {
        if (const Status fetched = FetchAhead(); !fetched.ok()) {
            // Damaged pages have been "Invalid File" already.
            if (fetched.kind() != StatusKind::kCorrupt) {
                errors_.Throw(MessageId::kReadFailed, FieldsFor(fetched));
            }
            Record(fetched);
            return true;
        }
    }
    // True with code 0 is therefore the real end of the scan; true with another code is a walk cut
    // short.
    Record(Status::Ok());
    return ahead_.empty();
}

// Zero stands for a failure as well as an empty table; the recorded code tells which.
std::int64_t TableManager::Records() {
    if (!EnsureOpen()) {
        NotOpen();
        return 0;
    }
    const auto count = store_->Count();
    // Damaged pages are a damaged file, never an empty table: config would take the default
    // limit in place of the one stored.
    if (!count.ok() && count.status().kind() == StatusKind::kCorrupt) {
        RaiseInvalidFile(count.status());
    }
    Record(count.ok() ? Status::Ok() : count.status());
    return count.ok() ? count.value() : 0;
}

// Never opens the file and records no error. SQLite's number has meaning within one connection
// only, so stamps from before and after a reopening must not be compared; this connection's own
// commits do not change it.
std::optional<std::int64_t> TableManager::ChangeStamp() {
    if (store_ == nullptr) return std::nullopt;
    const platform::Result<std::int64_t> version = store_->DataVersion();
    if (!version.ok()) return std::nullopt;
    return version.value();
}

// False while no store is open, so open the table before relying on the answer.
bool TableManager::LacksKey(const KeyDef& key) const {
    return store_ != nullptr && !store_->HasKey(key);
}

// On false, values is empty and the reason is recorded; true with no values means that none were
// found.
bool TableManager::LeadingKeyValues(const KeyDef& key, std::vector<std::string>& values) {
    values.clear();
    if (!EnsureOpen()) {
        NotOpen();
        return false;
    }
    auto found = store_->LeadingKeyValues(key);
    if (!found.ok() && found.status().kind() == StatusKind::kCorrupt) {
        RaiseInvalidFile(found.status());
    }
    if (!Record(found.ok() ? Status::Ok() : found.status()).ok()) return false;
    values = std::move(found.value());
    return true;
}

}  // namespace catalogue
