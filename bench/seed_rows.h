// Catalogue rows written straight through SQLite in one transaction per table, so that a
// benchmark seeds a catalogue of a real user's size (hundreds of thousands of rows) in seconds:
// the catalogue library writes each row in a transaction of its own, flushed to disk. The
// tables must exist already (made by the library, so their layout is the program's).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct SeedHistoryRow {
    std::string archivo;  // upper-cased, as the catalogue keeps it
    std::string destino;
    std::uint32_t size = 0;
    std::int32_t date = 0;
    std::uint32_t time = 0;  // stored time
};

struct SeedWatchedRow {
    std::string archivo;
    std::uint32_t size = 0;
    std::int32_t date = 0;
    std::uint32_t time = 0;
};

// Makes the catalogue's tables, empty, in `folder`'s backup folder (which must exist) through
// the catalogue library, so that their layout is the program's.
void CreateCatalogue(const std::filesystem::path& folder);

// Appends the rows to HISTORIAL in `historial_file` (HISTORIAL_NUEVO.TPS) and to ARCHIVOS in
// `archivos_file`; the key companions are the paths themselves, already upper-cased, and the
// version's name as the catalogue folds it.
void SeedHistory(const std::filesystem::path& historial_file,
                 const std::vector<SeedHistoryRow>& rows);
void SeedWatched(const std::filesystem::path& archivos_file,
                 const std::vector<SeedWatchedRow>& rows);

}  // namespace bench
