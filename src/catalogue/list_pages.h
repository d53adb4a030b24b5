// The rows of the main window's two lists, read from the catalogue a page at a time in key
// order and returned as values: the files list over ARCHIVOS in ARC:INDICE order, the history
// list over the HISTORIAL rows of one source path in HIS:INDARCHIVO order (oldest first),
// found through the key rather than by reading the whole table.
//
// Each page starts its own scan from where the previous page ended, so a list may be read in
// pieces while other operations scan the same tables in between. A row deleted meanwhile is
// simply not seen; a row added before the cursor shows at the next reload. ARCHIVOS and
// HISTORIAL must be open; a read that fails ends the page, and the list, early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/tables.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace catalogue {

// What a row of the window's files list holds, as it was loaded from ARCHIVOS.
struct FilesListRow {
    platform::FieldText archivo;                       // ARC:ARCHIVO
    std::uint32_t size = 0;                            // ARC:SIZE
    platform::DayNumber date = platform::kNoDate;      // ARC:DATE
    platform::StoredTime time = platform::kEmptyTime;  // ARC:TIME
};

// What a row of the window's history list holds, as it was loaded from HISTORIAL.
struct HistoryListRow {
    platform::FieldText destino;                       // HIS:DESTINO, the stored copy
    std::uint32_t size = 0;                            // HIS:SIZE
    platform::DayNumber date = platform::kNoDate;      // HIS:DATE
    platform::StoredTime time = platform::kEmptyTime;  // HIS:TIME
    platform::FieldText archivo;  // HIS:ARCHIVO, the source path the copy was taken from
};

// Where a list's reading stopped: after the row at `position` (its place in stored order)
// whose key is `key` (the folded path, and for the history its date and time).
struct ListCursor {
    std::string key;
    platform::DayNumber date = platform::kNoDate;
    platform::StoredTime time = platform::kEmptyTime;
    std::int64_t position = 0;
};

template <typename Row>
struct ListPage {
    std::vector<Row> rows;
    std::optional<ListCursor> next;  // where the next page starts; none at the end of the list
};

// Up to `count` watched files after `after` (from the first when none), in ARC:INDICE order.
ListPage<FilesListRow> ReadFilesPage(catalogue::Catalogue& catalogue,
                                     const std::optional<ListCursor>& after, std::size_t count);

// Up to `count` versions of `filtro_archivo` after `after`, in HIS:INDARCHIVO order: the rows
// whose HIS:ARCHIVO equals it (trailing blanks ignored). An empty path has no versions.
ListPage<HistoryListRow> ReadHistoryPage(catalogue::Catalogue& catalogue,
                                         std::string_view filtro_archivo,
                                         const std::optional<ListCursor>& after, std::size_t count);

// How many rows the files list has: every watched file.
std::int64_t CountFilesRows(Catalogue& catalogue);

// How many rows the history list of `filtro_archivo` has, counted through the key as
// ReadHistoryPage reads them.
std::int64_t CountHistoryRows(Catalogue& catalogue, std::string_view filtro_archivo);

}  // namespace catalogue
