/*
 * Converts each table's typed record to and from the list of plain values the table manager works
 * with. BufferFields makes the list and LoadBuffer fills the record from a row, so the two must
 * agree on the order of the fields. The catalogue builds the managers and releases them in a fixed
 * order, while an open set holds some of them open for one operation.
 */
#include "catalogue/tables.h"

#include <algorithm>
#include <climits>

namespace catalogue {
namespace {

// std::get throws std::bad_variant_access when the value holds another type, so LoadBuffer needs
// each field in the type BufferFields gives it.
std::int64_t Number(const Value& value) { return std::get<std::int64_t>(value); }
const std::string& Text(const Value& value) { return std::get<std::string>(value); }

}  // namespace

// Keys are picked by position: reordering a table's keys in the schema would make these names mean
// other keys.
const KeyDef& Archivos::INDICE = ArchivosDef().keys[0];
const KeyDef& Historial::INDARCHIVO = HistorialDef().keys[0];
const KeyDef& Historial::INDDESTINO = HistorialDef().keys[1];
const KeyDef& Historial2::INDARCHIVO = Historial2Def().keys[0];
const KeyDef& Historial2::INDVERSION = Historial2Def().keys[1];

Archivos::Archivos(platform::ErrorManager& errors, ManagerSettings settings)
    : TableManager(ArchivosDef(), errors, settings) {}

void Archivos::Clear(ClearMode mode) {
    ARC = ArchivosRecord{};
    if (mode == ClearMode::kLowest) ARC.DATE = INT32_MIN;
}

std::vector<Value> Archivos::BufferFields() const {
    return {ARC.ARCHIVO.str(), std::int64_t{ARC.SIZE}, std::int64_t{ARC.DATE},
            std::int64_t{ARC.TIME}};
}

void Archivos::LoadBuffer(const std::vector<Value>& fields) {
    ARC.ARCHIVO.Assign(Text(fields[0]));
    ARC.SIZE = static_cast<std::uint32_t>(Number(fields[1]));
    ARC.DATE = static_cast<DayNumber>(Number(fields[2]));
    ARC.TIME = static_cast<StoredTime>(Number(fields[3]));
}

Historial::Historial(platform::ErrorManager& errors, ManagerSettings settings)
    : TableManager(HistorialDef(), errors, settings) {}

void Historial::Clear(ClearMode mode) {
    HIS = HistorialRecord{};
    // INDARCHIVO orders by ARCHIVO, then DATE. With ARCHIVO filled in after this call, a scan set
    // on that key starts before the file's earliest date, even a negative one.
    if (mode == ClearMode::kLowest) HIS.DATE = INT32_MIN;
}

std::vector<Value> Historial::BufferFields() const {
    return {HIS.ARCHIVO.str(), HIS.DESTINO.str(), std::int64_t{HIS.SIZE}, std::int64_t{HIS.DATE},
            std::int64_t{HIS.TIME}};
}

void Historial::LoadBuffer(const std::vector<Value>& fields) {
    HIS.ARCHIVO.Assign(Text(fields[0]));
    HIS.DESTINO.Assign(Text(fields[1]));
    HIS.SIZE = static_cast<std::uint32_t>(Number(fields[2]));
    HIS.DATE = static_cast<DayNumber>(Number(fields[3]));
    HIS.TIME = static_cast<StoredTime>(Number(fields[4]));
}

Historial2::Historial2(platform::ErrorManager& errors, ManagerSettings settings)
    : TableManager(Historial2Def(), errors, settings) {}

void Historial2::Clear(ClearMode mode) {
    HIS2 = Historial2Record{};
    if (mode == ClearMode::kLowest) HIS2.DATE = INT32_MIN;
}

std::vector<Value> Historial2::BufferFields() const {
    return {HIS2.ARCHIVO.str(),      HIS2.DESTINO.str(),      std::int64_t{HIS2.SIZE},
            std::int64_t{HIS2.DATE}, std::int64_t{HIS2.TIME}, std::int64_t{HIS2.VERSION}};
}

void Historial2::LoadBuffer(const std::vector<Value>& fields) {
    HIS2.ARCHIVO.Assign(Text(fields[0]));
    HIS2.DESTINO.Assign(Text(fields[1]));
    HIS2.SIZE = static_cast<std::uint32_t>(Number(fields[2]));
    HIS2.DATE = static_cast<DayNumber>(Number(fields[3]));
    HIS2.TIME = static_cast<StoredTime>(Number(fields[4]));
    HIS2.VERSION = static_cast<std::uint8_t>(Number(fields[5]));
}

Config::Config(platform::ErrorManager& errors, ManagerSettings settings)
    : TableManager(ConfigDef(), errors, settings) {}

void Config::Clear(ClearMode) { CON = ConfigRecord{}; }

// Both limits are valid: 1 and 50 pass, while 0 and 51 return 1 whether or not the message is
// shown.
int Config::CheckField(int field, bool show_message) {
    if (field != 1 || (CON.TOPE >= kLowestLimit && CON.TOPE <= kHighestLimit)) return 0;
    if (show_message) {
        // The range is spelled out here, so it has to change together with kLowestLimit and
        // kHighestLimit.
        errors().Throw(platform::MessageId::kFieldOutOfRange,
                       {{"Field", "con:tope"}, {"Message", "1 .. 50"}});
    }
    return 1;
}

std::vector<Value> Config::BufferFields() const { return {std::int64_t{CON.TOPE}}; }

// A stored 0 loads as 1 and 200 as 50, so a later Put writes the clamped limit back.
void Config::LoadBuffer(const std::vector<Value>& fields) {
    // Forced into range before it is narrowed: 2^31 or 2^32 + 1 would otherwise keep only
    // their low byte, 0, and prune all but the newest version.
    CON.TOPE = static_cast<std::uint8_t>(
        std::clamp<std::int64_t>(Number(fields[0]), kLowestLimit, kHighestLimit));
}

Catalogue::Catalogue(platform::ErrorManager& errors, ManagerSettings settings)
    : errors_(errors),
      archivos_(std::make_unique<Archivos>(errors, settings)),
      historial_(std::make_unique<Historial>(errors, settings)),
      config_(std::make_unique<Config>(errors, settings)),
      historial2_(std::make_unique<Historial2>(errors, settings)) {}

Catalogue::~Catalogue() {
    // Left to themselves, the members would be destroyed in reverse order of declaration,
    // HISTORIAL2 first.
    archivos_.reset();
    historial_.reset();
    config_.reset();
    historial2_.reset();
}

OpenSet::OpenSet(std::initializer_list<TableManager*> tables) : tables_(tables) {
    // MarkInUse returns nothing, so a table that fails to open does not stop the loop; file_open
    // tells afterwards.
    for (TableManager* table : tables_) {
        table->OpenTable();
        table->MarkInUse();
    }
}

OpenSet::~OpenSet() {
    // Gives back one use per entry, so a table with other openers stays open.
    for (TableManager* table : tables_) table->CloseTable();
}

}  // namespace catalogue
