#include "catalogue/schema.h"

#include "platform/text.h"

namespace catalogue {

const TableDef& ArchivosDef() {
    static const TableDef def{
        "ARCHIVOS",
        "ARC",
        "Archivos",
        ".\\backups\\ARCHIVOS.TPS",
        {{"ARCHIVO", true, true},
         {"SIZE", false, false},
         {"DATE", false, false},
         {"TIME", false, false}},
        {{"ARC:INDICE", "Arc:indice", "INDICE", {"ARCHIVO_KEY"}, false, "ARCHIVO_KEY <> ''"}},
    };
    return def;
}

const TableDef& HistorialDef() {
    static const TableDef def{
        "HISTORIAL",
        "HIS",
        "Historial",
        ".\\backups\\HISTORIAL_NUEVO.TPS",
        {{"ARCHIVO", true, true},
         {"DESTINO", true, false},
         {"SIZE", false, false},
         {"DATE", false, false},
         {"TIME", false, false}},
        {{"HIS:INDARCHIVO",
          "His:indarchivo",
          "INDARCHIVO",
          {"ARCHIVO_KEY", "DATE", "TIME"},
          false,
          nullptr}},
    };
    return def;
}

const TableDef& Historial2Def() {
    static const TableDef def{
        "HISTORIAL2",
        "HIS2",
        "HISTORIAL2",
        ".\\backups\\HISTORIAL.TPS",
        {{"ARCHIVO", true, true},
         {"DESTINO", true, false},
         {"SIZE", false, false},
         {"DATE", false, false},
         {"TIME", false, false},
         {"VERSION", false, false}},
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

const TableDef& ConfigDef() {
    static const TableDef def{
        "config", "CON", "config", ".\\backups\\config.tps", {{"TOPE", false, false}}, {},
    };
    return def;
}

std::vector<std::string> StoredColumns(const TableDef& def) {
    std::vector<std::string> columns;
    for (const ColumnDef& field : def.fields) {
        columns.emplace_back(field.name);
        if (field.folded) columns.push_back(std::string(field.name) + "_KEY");
    }
    return columns;
}

std::string CreateTableSql(const TableDef& def) {
    std::string sql = "CREATE TABLE " + std::string(def.name) + " (";
    bool first = true;
    for (const ColumnDef& field : def.fields) {
        const auto add = [&](const std::string& name, bool text) {
            sql += (first ? "" : ", ") + name + (text ? " TEXT" : " INTEGER") + " NOT NULL";
            first = false;
        };
        add(field.name, field.text);
        if (field.folded) add(std::string(field.name) + "_KEY", true);
    }
    return sql + ")";
}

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

std::vector<Value> StoredValues(const TableDef& def, const std::vector<Value>& fields) {
    std::vector<Value> stored;
    stored.reserve(fields.size() + 1);
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        stored.push_back(fields[i]);
        if (def.fields[i].folded) {
            const std::string& text = std::get<std::string>(fields[i]);
            stored.emplace_back(platform::KeyText(text));
        }
    }
    return stored;
}

}  // namespace catalogue
