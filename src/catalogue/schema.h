// How each catalogue table lies in its SQLite file: columns, keys as indexes, and the
// conversion between a row buffer and the column values. Internal to the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace catalogue {

using Value = std::variant<std::int64_t, std::string>;

// The layouts of the table files, one number (`user_version`) for every file: 1 the first;
// 2 added HISTORIAL's key on its versions (DESTINO_KEY, INDDESTINO). A file of an earlier
// layout is brought to this one when it is opened for writing, and read as it is otherwise.
inline constexpr int kFirstSchemaVersion = 1;
inline constexpr int kVersionKeySchemaVersion = 2;
inline constexpr int kSchemaVersion = kVersionKeySchemaVersion;

// The companion column NAME_KEY a text column may have, which a key orders by.
enum class Companion {
    kNone,
    // The text upper-cased, trailing blanks removed (platform::KeyText); stored right after
    // its field.
    kFolded,
    // The version file the path names in the backup folder, upper-cased (FoldedVersion), empty
    // for any other path. It came with layout 2, which adds it to a file with ALTER TABLE,
    // which appends: so it is stored after every field and its kFolded companion, in new
    // files too, and defaults to ''.
    kVersionName,
};

struct ColumnDef {
    const char* name;
    bool text;
    Companion companion;
};

struct KeyDef {
    const char* name;                  // the key's name, e.g. "ARC:INDICE"
    const char* name_in_messages;      // e.g. "Arc:indice"
    const char* index;                 // the SQLite index, e.g. "INDICE"
    std::vector<const char*> columns;  // in key order; folded texts as their NAME_KEY column
    bool unique;
    const char* included;  // SQL condition of the rows in the key, or nullptr for every row
    int since = kFirstSchemaVersion;  // the first layout that has it
};

struct TableDef {
    const char* name;               // "ARCHIVOS"
    const char* prefix;             // "ARC": field names in legacy files are "ARC:ARCHIVO"
    const char* name_in_messages;   // "Archivos"
    const char* file;               // ".\backups\ARCHIVOS.TPS"
    std::vector<ColumnDef> fields;  // the buffer's fields, in row order
    std::vector<KeyDef> keys;
    // A legacy TopSpeed file under this table's name is read where it lies, never migrated:
    // the older history, which nothing writes.
    bool reads_legacy_in_place = false;
};

// A row as read: its place in stored order and its field values.
struct StoredRow {
    std::int64_t rowid = 0;
    std::vector<Value> fields;
};

// Where a scan stands: after `rowid` in stored order, or after (`key_values`, `rowid`) in a
// key's order. A fresh key scan stands before the first row whose key is not below
// `key_values`.
struct ScanPosition {
    const KeyDef* key = nullptr;  // nullptr: stored order
    std::vector<Value> key_values;
    std::int64_t rowid = 0;
};

const TableDef& ArchivosDef();
const TableDef& HistorialDef();
const TableDef& Historial2Def();
const TableDef& ConfigDef();

// The stored columns of the layout `version`: each field, followed by its kFolded companion,
// then the kVersionName companions (from layout 2).
std::vector<std::string> StoredColumns(const TableDef& def, int version = kSchemaVersion);
std::string CreateTableSql(const TableDef& def);
std::string CreateIndexSql(const TableDef& def, const KeyDef& key);
// What brings a table of layout `version` to this one: the columns to add (ALTER TABLE) and
// fill (the SQL function kVersionNameFunction, registered on the connection, folds them), the
// keys to make. Empty when the layout only gets the new version number.
std::vector<std::string> UpgradeSql(const TableDef& def, int version);

// The stored values of a buffer's fields, in StoredColumns' order, with their companions.
std::vector<Value> StoredValues(const TableDef& def, const std::vector<Value>& fields);

// The SQL functions of one text argument that compute a companion (registered on each
// connection that rebuilds keys or brings a file to this layout); never stored in a file.
inline constexpr char kFoldedFunction[] = "arcavex_folded";
inline constexpr char kVersionNameFunction[] = "arcavex_version_name";
// The companion of `field`'s text `text`.
std::string CompanionText(const ColumnDef& field, std::string_view text);
// The statement that recomputes `field`'s companion in every row through those functions.
std::string RefoldSql(const TableDef& def, const ColumnDef& field);

}  // namespace catalogue
