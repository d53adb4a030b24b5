// How each catalogue table lies in its SQLite file: columns, keys as indexes, and the
// conversion between a row buffer and the column values. Internal to the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace catalogue {

using Value = std::variant<std::int64_t, std::string>;

struct ColumnDef {
    const char* name;
    bool text;
    // Text columns that a key orders by have a companion column NAME_KEY holding the text
    // upper-cased, trailing blanks removed.
    bool folded;
};

struct KeyDef {
    const char* name;                  // the key's name, e.g. "ARC:INDICE"
    const char* name_in_messages;      // e.g. "Arc:indice"
    const char* index;                 // the SQLite index, e.g. "INDICE"
    std::vector<const char*> columns;  // in key order; folded texts as their NAME_KEY column
    bool unique;
    const char* included;  // SQL condition of the rows in the key, or nullptr for every row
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

inline constexpr int kSchemaVersion = 1;

const TableDef& ArchivosDef();
const TableDef& HistorialDef();
const TableDef& Historial2Def();
const TableDef& ConfigDef();

// The stored columns: each field, followed by its companion when folded.
std::vector<std::string> StoredColumns(const TableDef& def);
std::string CreateTableSql(const TableDef& def);
std::string CreateIndexSql(const TableDef& def, const KeyDef& key);

// The stored values of a buffer's fields: the companions inserted after their fields.
std::vector<Value> StoredValues(const TableDef& def, const std::vector<Value>& fields);

}  // namespace catalogue
