/*
 * Holds the fixed descriptions of the four catalogue tables and turns them into SQL text and
 * column values. ForEachStoredColumn decides the order of the stored columns, and StoredColumns
 * and CreateTableSql both walk it. StoredValues repeats that order by hand for the values, so a
 * change to one has to be made in the other. Nothing here touches a database: the SqliteTable
 * methods run the statements and bind the values.
 */
#include "catalogue/schema.h"

#include "catalogue/version_key.h"
#include "platform/text.h"

namespace catalogue {

// The key leaves out rows whose folded path is empty, so a scan or lookup through ARC:INDICE does
// not meet them, while a scan in stored order does.
const TableDef& ArchivosDef() {
    static const TableDef def{
        "ARCHIVOS",
        "ARC",
        "Archivos",
        ".\\backups\\ARCHIVOS.TPS",
        {{"ARCHIVO", true, Companion::kFolded},
         {"SIZE", false, Companion::kNone},
         {"DATE", false, Companion::kNone},
         {"TIME", false, Companion::kNone}},
        {{"ARC:INDICE", "Arc:indice", "INDICE", {"ARCHIVO_KEY"}, false, "ARCHIVO_KEY <> ''"}},
    };
    return def;
}

// DESTINO_KEY is stored last although DESTINO is the second field. The second key carries layout 2
// as its `since`, which makes UpgradeSql create it for a layout 1 file; the first key keeps the
// default of 1 and is not made again.
const TableDef& HistorialDef() {
    static const TableDef def{
        "HISTORIAL",
        "HIS",
        "Historial",
        ".\\backups\\HISTORIAL_NUEVO.TPS",
        {{"ARCHIVO", true, Companion::kFolded},
         {"DESTINO", true, Companion::kVersionName},
         {"SIZE", false, Companion::kNone},
         {"DATE", false, Companion::kNone},
         {"TIME", false, Companion::kNone}},
        {{"HIS:INDARCHIVO",
          "His:indarchivo",
          "INDARCHIVO",
          {"ARCHIVO_KEY", "DATE", "TIME"},
          false,
          nullptr},
         // The owners of a version name: the rows naming it, in one seek.
         {"HIS:INDDESTINO",
          "His:inddestino",
          "INDDESTINO",
          {"DESTINO_KEY"},
          false,
          "DESTINO_KEY <> ''",
          kVersionKeySchemaVersion}},
    };
    return def;
}

// DESTINO has no companion here, so the table has the same columns in both layouts.
// HIS2:INDVERSION is unique: adding a second row with the same VERSION fails.
const TableDef& Historial2Def() {
    static const TableDef def{
        "HISTORIAL2",
        "HIS2",
        "HISTORIAL2",
        ".\\backups\\HISTORIAL.TPS",
        {{"ARCHIVO", true, Companion::kFolded},
         {"DESTINO", true, Companion::kNone},
         {"SIZE", false, Companion::kNone},
         {"DATE", false, Companion::kNone},
         {"TIME", false, Companion::kNone},
         {"VERSION", false, Companion::kNone}},
        {{"HIS2:INDARCHIVO",
          "HIS2:INDARCHIVO",
          "INDARCHIVO",
          {"ARCHIVO_KEY", "VERSION"},
          false,
          nullptr},
         {"HIS2:INDVERSION", "HIS2:INDVERSION", "INDVERSION", {"VERSION"}, true, nullptr}},
        true,
    };
    return def;
}

// With no keys, the rows can only be walked in stored order.
const TableDef& ConfigDef() {
    static const TableDef def{
        "config", "CON", "config", ".\\backups\\config.tps", {{"TOPE", false, Companion::kNone}},
        {},
    };
    return def;
}

namespace {

std::string CompanionName(const ColumnDef& field) { return std::string(field.name) + "_KEY"; }

// A column's definition; a kVersionName companion has a default, which ALTER TABLE needs to
// add a NOT NULL column to a table with rows.
std::string ColumnSql(const std::string& name, bool text, bool with_default) {
    // For example ("DESTINO_KEY", true, true) gives "DESTINO_KEY TEXT NOT NULL DEFAULT ''", and
    // ("SIZE", false, false) gives "SIZE INTEGER NOT NULL".
    return name + (text ? " TEXT" : " INTEGER") + " NOT NULL" + (with_default ? " DEFAULT ''" : "");
}

// Calls `visit(name, text, is_version_name)` for each stored column in order, up to the
// layout `version`.
template <typename Visit>
void ForEachStoredColumn(const TableDef& def, int version, Visit visit) {
    for (const ColumnDef& field : def.fields) {
        visit(std::string(field.name), field.text, false);
        if (field.companion == Companion::kFolded) visit(CompanionName(field), true, false);
    }
    // Below layout 2 the walk ends here, so the columns of an older file are the leading part of
    // the current list.
    if (version < kVersionKeySchemaVersion) return;
    for (const ColumnDef& field : def.fields) {
        if (field.companion == Companion::kVersionName) visit(CompanionName(field), true, true);
    }
}

}  // namespace

// For HISTORIAL, version 1 gives ARCHIVO, ARCHIVO_KEY, DESTINO, SIZE, DATE, TIME; version 2 gives
// the same six and then DESTINO_KEY.
std::vector<std::string> StoredColumns(const TableDef& def, int version) {
    std::vector<std::string> columns;
    ForEachStoredColumn(def, version,
                        [&](const std::string& name, bool, bool) { columns.push_back(name); });
    return columns;
}

// Writes the current layout only; an older one is reached by no path here.
std::string CreateTableSql(const TableDef& def) {
    std::string sql = "CREATE TABLE " + std::string(def.name) + " (";
    bool first = true;
    ForEachStoredColumn(def, kSchemaVersion,
                        [&](const std::string& name, bool text, bool with_default) {
                            sql += (first ? "" : ", ") + ColumnSql(name, text, with_default);
                            first = false;
                        });
    return sql + ")";
}

// SqliteTable::CheckKeys compares this text, character by character, with what SQLite kept when
// the index was made. A change of spacing or wording here would make the keys of existing files
// count as damaged.
std::string CreateIndexSql(const TableDef& def, const KeyDef& key) {
    std::string sql = std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX " +
                      key.index + " ON " + def.name + " (";
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + std::string(key.columns[i]);
    }
    sql += ")";
    if (key.included != nullptr) sql += " WHERE " + std::string(key.included);
    return sql;
}

// The order matters: the column must exist before it is filled, and both must be done before the
// index that names it. HISTORIAL at version 1 gives three steps (add DESTINO_KEY, fill it, create
// INDDESTINO); ARCHIVOS gives none.
std::vector<std::string> UpgradeSql(const TableDef& def, int version) {
    std::vector<std::string> steps;
    if (version < kVersionKeySchemaVersion) {
        for (const ColumnDef& field : def.fields) {
            if (field.companion != Companion::kVersionName) continue;
            steps.push_back("ALTER TABLE " + std::string(def.name) + " ADD COLUMN " +
                            ColumnSql(CompanionName(field), true, true));
            // Existing rows hold the default '' in the new column until this statement computes
            // their real value.
            steps.push_back(RefoldSql(def, field));
        }
    }
    for (const KeyDef& key : def.keys) {
        if (key.since > version) steps.push_back(CreateIndexSql(def, key));
    }
    return steps;
}

// Shared by StoredValues and the SQL functions, so a row added through C++ and one refolded by an
// UPDATE get the same companion.
std::string CompanionText(const ColumnDef& field, std::string_view text) {
    return field.companion == Companion::kVersionName ? FoldedVersion(text)
                                                      : platform::KeyText(text);
}

std::string RefoldSql(const TableDef& def, const ColumnDef& field) {
    // Every kind other than kVersionName takes the folding function, so callers skip fields with
    // kNone, which have no companion column to set.
    const char* function =
        field.companion == Companion::kVersionName ? kVersionNameFunction : kFoldedFunction;
    return "UPDATE " + std::string(def.name) + " SET " + CompanionName(field) + " = " + function +
           "(" + field.name + ")";
}

// `fields` must hold one value for each entry of def.fields, in that order, with a string wherever
// the field has a companion: std::get throws on a number.
std::vector<Value> StoredValues(const TableDef& def, const std::vector<Value>& fields) {
    std::vector<Value> stored;
    // Room for two companions, as many as HISTORIAL has; the other tables have fewer.
    stored.reserve(fields.size() + 2);
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        stored.push_back(fields[i]);
        if (def.fields[i].companion == Companion::kFolded) {
            stored.emplace_back(CompanionText(def.fields[i], std::get<std::string>(fields[i])));
        }
    }
    // A second pass, because the version-name companions come after all the fields and their
    // folded companions.
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        if (def.fields[i].companion == Companion::kVersionName) {
            stored.emplace_back(CompanionText(def.fields[i], std::get<std::string>(fields[i])));
        }
    }
    return stored;
}

}  // namespace catalogue
