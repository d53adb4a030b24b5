/*
 * Reads the rows of a TopSpeed file into the value layout of a catalogue table, and can replace
 * that file with a store built from them. ReadLegacyRows picks the table, finds its fields by
 * prefixed name and passes each stored value through ValueFor, which converts it to what the
 * column expects. MigrateLegacyFile runs that read first and touches the original path only in its
 * last step, once the new store is built and the original is kept under a second name.
 */
#include "catalogue/legacy_rows.h"

#include "catalogue/sqlite_table.h"
#include "catalogue/tps/tps_reader.h"
#include "platform/clock.h"
#include "platform/native_file.h"
#include "platform/text.h"

namespace catalogue {

using platform::Result;
using platform::Status;

namespace {

// The table of the file that holds our rows: the only one, or the one named like ours.
const tps::Table* ChooseTable(const tps::TpsFile& file, const TableDef& def) {
    // A sole table is taken whatever its name. Among several the name decides, and the caller
    // turns a null result into an error.
    if (file.tables().size() == 1) return &file.tables().front();
    return file.FindTable(def.name);
}

// A day number from a DATE, or from an integer type that holds one.
Result<Value> DayNumberOf(const tps::Value& value) {
    if (const auto* date = std::get_if<platform::CivilDate>(&value)) {
        return Value{
            std::int64_t{platform::DayNumberFromCivil(date->year, date->month, date->day)}};
    }
    // An empty date becomes day number 0, while a whole number below is taken as a day number
    // unchanged.
    if (std::holds_alternative<tps::NoDate>(value)) return Value{std::int64_t{0}};
    if (const auto* number = std::get_if<std::int64_t>(&value)) return Value{*number};
    return Status::Corrupt("the date field is neither a DATE nor a whole number");
}

// A stored time from a TIME, or from an integer type holding a clock time.
Result<Value> StoredTimeOf(const tps::Value& value) {
    if (const auto* time = std::get_if<tps::Time>(&value)) {
        // Through both conversions, so an invalid stored time becomes the empty time.
        return Value{std::int64_t{platform::PackTime(platform::UnpackTime(time->Stored()))}};
    }
    if (std::holds_alternative<tps::NoTime>(value)) return Value{std::int64_t{0}};
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // A whole number here is a clock time, not yet in stored form, so it is packed once; a
        // TIME is already stored and is unpacked first.
        return Value{std::int64_t{platform::PackTime(static_cast<platform::ClockTime>(*number))}};
    }
    return Status::Corrupt("the time field is neither a TIME nor a whole number");
}

// The column names DATE and TIME are tested before the text flag, so these two are converted by
// name in every table. Other columns must match their declared kind: a number in a text column is
// an error, not converted. Text longer than kFieldTextBytes is cut without splitting a character.
Result<Value> ValueFor(const ColumnDef& column, const tps::Value& value) {
    const std::string_view name = column.name;
    if (name == "DATE") return DayNumberOf(value);
    if (name == "TIME") return StoredTimeOf(value);
    if (column.text) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            return Value{
                std::string(platform::CutOnCharacterBoundary(*text, platform::kFieldTextBytes))};
        }
        return Status::Corrupt("the field " + std::string(name) + " is not a text");
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) return Value{*number};
    return Status::Corrupt("the field " + std::string(name) + " is not a whole number");
}

}  // namespace

bool IsLegacyFile(std::string_view first_bytes) { return tps::LooksLikeTopSpeed(first_bytes); }

Result<std::vector<std::vector<Value>>> ReadLegacyRows(const std::string& native_path,
                                                       const TableDef& def) {
    auto file = tps::TpsFile::Open(native_path);
    if (!file.ok()) return file.status();
    const tps::Table* table = ChooseTable(*file, def);
    if (table == nullptr) {
        return Status::Corrupt("the TopSpeed file holds no table " + std::string(def.name),
                               native_path);
    }
    // Fields are looked up once, in the order of `def.fields`, so index i means the same column in
    // `fields`, in `def.fields` and in each finished row. A missing field fails the read even when
    // the table has no rows.
    std::vector<const tps::Field*> fields;
    for (const ColumnDef& column : def.fields) {
        const std::string wanted = std::string(def.prefix) + ":" + column.name;
        const tps::Field* field = table->FindField(wanted);
        if (field == nullptr) {
            return Status::Corrupt("the TopSpeed file has no field " + wanted, native_path);
        }
        fields.push_back(field);
    }
    std::vector<std::vector<Value>> rows;
    tps::RowCursor cursor = file->Rows(*table);
    while (cursor.Next()) {
        std::vector<Value> row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            auto stored = cursor.row().Get(*fields[i]);
            if (!stored.ok()) return stored.status();
            auto value = ValueFor(def.fields[i], *stored);
            // The converters do not know which file they work on, so their message is wrapped
            // again with the path. One value that cannot be converted gives up the whole read; no
            // partial rows are returned.
            if (!value.ok()) return Status::Corrupt(value.status().message(), native_path);
            row.push_back(std::move(*value));
        }
        rows.push_back(std::move(row));
    }
    // Next() returning false can mean the end or a failed read, and only the status tells them
    // apart. Without this check a damaged file would pass for a shorter one, and migration would
    // build its store from the rows read so far.
    if (!cursor.status().ok()) return cursor.status();
    return rows;
}

Status MigrateLegacyFile(const std::string& native_path, const TableDef& def) {
    auto rows = ReadLegacyRows(native_path, def);
    if (!rows.ok()) return rows.status();
    const std::string temporary = platform::TemporaryNameBeside(native_path);
    if (Status built = SqliteTable::BuildFile(temporary, def, *rows); !built.ok()) {
        return Status::IoError(
            "the TopSpeed file could not be migrated into a new catalogue file beside it, "
            "which is left as it was: " +
                built.message(),
            native_path);
    }

    const std::string kept = native_path + ".topspeed";
    // The original must have its second name before the move below replaces it. A kBusy result is
    // accepted only when both names lead to the same file; with a different file there, the
    // migration stops.
    Status keep = platform::KeepAs(native_path, kept);
    // A copy kept by an earlier attempt that stopped before the last step is the same file.
    if (keep.kind() == platform::StatusKind::kBusy && platform::SameFile(native_path, kept)) {
        keep = Status::Ok();
    }
    if (!keep.ok()) {
        // `native_path` still holds the original here, so dropping the new store undoes the
        // attempt.
        platform::RemoveFileQuietly(temporary);
        return Status::IoError("cannot keep the original as " + kept + ": " + keep.message(),
                               native_path);
    }
    // Should this move fail, the kept name remains, and the next attempt meets it in the kBusy
    // case above.
    return platform::MoveReplacing(temporary, native_path);
}

}  // namespace catalogue
