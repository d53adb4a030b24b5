// Rows of a legacy TopSpeed file, read into a catalogue table's layout. Earlier installations
// kept the same tables as TopSpeed files at the same paths; their fields are found by name
// ("ARC:ARCHIVO") in the file's own definition and decoded by their stored types. Internal to
// the catalogue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/schema.h"
#include "platform/status.h"

namespace catalogue {

// True when the first bytes of a file (512 or more) are those of a TopSpeed file.
bool IsLegacyFile(std::string_view first_bytes);

// Every row of the file's table, in stored order, as values of `def`'s fields. kCorrupt (or
// kInvalidArgument for an encrypted file) when the file cannot be read or lacks a field.
platform::Result<std::vector<std::vector<Value>>> ReadLegacyRows(const std::string& native_path,
                                                                 const TableDef& def);

// Replaces the legacy file at `native_path` with a catalogue store holding its rows, in their
// stored order; the original stays, byte for byte, as "<name>.topspeed" in the same folder.
// The new store is built beside it and moved into place in one step, so the path always holds
// one whole file. On failure the legacy file is left as it was.
platform::Status MigrateLegacyFile(const std::string& native_path, const TableDef& def);

}  // namespace catalogue
