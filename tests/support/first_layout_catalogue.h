// Catalogue files as the first layout of the catalogue (user_version 1) left them, written
// straight through SQLite in that layout's own words: HISTORIAL without DESTINO_KEY and its
// key, beside a HUELLAS row; ARCHIVOS and config, whose layout the second one keeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct FirstLayoutHistoryRow {
    std::string archivo;
    std::string destino;
    std::uint32_t size = 0;
    std::int32_t date = 0;
    std::uint32_t time = 0;
};

// Writes the file `file` (which must not exist) holding HISTORIAL with `rows`, in stored order,
// and one HUELLAS row, as the first layout's program did: in write-ahead-log mode, closed.
// ARCHIVO_KEY is the path upper-cased, trailing blanks removed.
void WriteFirstLayoutHistory(const std::filesystem::path& file,
                             const std::vector<FirstLayoutHistoryRow>& rows);

// ARCHIVOS with one watched file of `archivo`, and config with the limit `limit`.
void WriteFirstLayoutArchivos(const std::filesystem::path& file, const std::string& archivo);
void WriteFirstLayoutConfig(const std::filesystem::path& file, int limit);

// Runs the statements `sql` on `file` through a connection of its own, as another tool would;
// SQLite's result code.
int ExecuteOnFile(const std::filesystem::path& file, const std::string& sql);

// Runs `sql` on `file` through a connection of its own; the text of the first column of the
// first row, or of every row joined by "|" when `all_rows`. Empty when there is none.
std::string QueryFile(const std::filesystem::path& file, const std::string& sql,
                      bool all_rows = false);

}  // namespace testing_support
