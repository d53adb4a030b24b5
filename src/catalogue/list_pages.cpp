// Reading the window's lists through their keys, one page at a time.
#include "catalogue/list_pages.h"

namespace catalogue {
namespace {

constexpr std::size_t kCountingPageRows = 1024;

// Whether a row read again at the start of a page was already on the previous one: a page
// starts at the cursor's key, so the rows of that same key up to its position are skipped.
bool AlreadyRead(const std::optional<ListCursor>& after, const ListCursor& row) {
    return after && row.key == after->key && row.date == after->date && row.time == after->time &&
           row.position <= after->position;
}

// Runs the key scan the caller has set up: `read` takes the buffer's row (false ends the list,
// nullopt skips the row), `cursor_of` tells where the buffer's row stands in the key.
template <typename Row, typename Read, typename CursorOf>
ListPage<Row> ReadPage(TableManager& table, const std::optional<ListCursor>& after,
                       std::size_t count, Read read, CursorOf cursor_of) {
    ListPage<Row> page;
    ListCursor last;
    while (!table.Eof() && table.Next().ok()) {
        const ListCursor here = cursor_of();
        if (AlreadyRead(after, here)) continue;
        std::optional<Row> row;
        if (!read(row)) break;
        if (!row) continue;
        if (page.rows.size() == count) {
            page.next = last;
            break;
        }
        page.rows.push_back(std::move(*row));
        last = here;
    }
    return page;
}

}  // namespace

ListPage<FilesListRow> ReadFilesPage(Catalogue& catalogue, const std::optional<ListCursor>& after,
                                     std::size_t count) {
    Archivos& archivos = catalogue.archivos();
    archivos.Clear(ClearMode::kLowest);
    if (after) archivos.ARC.ARCHIVO = after->key;
    if (!archivos.Set(Archivos::INDICE).ok()) return {};
    return ReadPage<FilesListRow>(
        archivos, after, count,
        [&](std::optional<FilesListRow>& row) {
            row = FilesListRow{archivos.ARC.ARCHIVO, archivos.ARC.SIZE, archivos.ARC.DATE,
                               archivos.ARC.TIME};
            return true;
        },
        [&] {
            return ListCursor{platform::KeyText(archivos.ARC.ARCHIVO.view()), platform::kNoDate,
                              platform::kEmptyTime, archivos.Position().value_or(0)};
        });
}

ListPage<HistoryListRow> ReadHistoryPage(Catalogue& catalogue, std::string_view filtro_archivo,
                                         const std::optional<ListCursor>& after,
                                         std::size_t count) {
    const std::string wanted = platform::KeyText(filtro_archivo);
    if (wanted.empty()) return {};
    Historial& historial = catalogue.historial();
    historial.Clear(ClearMode::kLowest);
    historial.HIS.ARCHIVO = wanted;
    if (after) {
        historial.HIS.DATE = after->date;
        historial.HIS.TIME = after->time;
    }
    if (!historial.Set(Historial::INDARCHIVO).ok()) return {};
    return ReadPage<HistoryListRow>(
        historial, after, count,
        [&](std::optional<HistoryListRow>& row) {
            const HistorialRecord& his = historial.HIS;
            // The key brings the path's rows together, letter case ignored; the list shows
            // those equal to the filter as they are stored.
            if (platform::KeyText(his.ARCHIVO.view()) != wanted) return false;
            if (platform::EqualIgnoringTrailingBlanks(his.ARCHIVO.view(), filtro_archivo)) {
                row = HistoryListRow{his.DESTINO, his.SIZE, his.DATE, his.TIME, his.ARCHIVO};
            }
            return true;
        },
        [&] {
            return ListCursor{wanted, historial.HIS.DATE, historial.HIS.TIME,
                              historial.Position().value_or(0)};
        });
}

std::int64_t CountFilesRows(Catalogue& catalogue) { return catalogue.archivos().Records(); }

std::int64_t CountHistoryRows(Catalogue& catalogue, std::string_view filtro_archivo) {
    // The history of one file is short beside the table: its rows are counted as they are read.
    std::int64_t rows = 0;
    std::optional<ListCursor> after;
    do {
        const ListPage<HistoryListRow> page =
            ReadHistoryPage(catalogue, filtro_archivo, after, kCountingPageRows);
        rows += static_cast<std::int64_t>(page.rows.size());
        after = page.next;
    } while (after);
    return rows;
}

}  // namespace catalogue
