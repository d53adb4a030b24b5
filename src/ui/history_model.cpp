/*
 * Feeds the versions list of one source file. Read sends the current filter with each page
 * request, so Reload must follow SetFilter, or later pages would not match the rows already
 * loaded.
 */
#include "ui/history_model.h"

namespace ui {

HistoryModel::HistoryModel(catalogue::Catalogue& catalogue, QObject* parent)
    : PagedListModel(QStringLiteral("Historial de Versiones"), parent), catalogue_(catalogue) {}

ListModel::Cells HistoryModel::CellsOf(int row) const {
    const restore::HistoryListRow& history_row = RowRef(row);
    return {history_row.destino.view(), history_row.size, history_row.date, history_row.time};
}

restore::ListPage<restore::HistoryListRow> HistoryModel::Read(
    const std::optional<restore::ListCursor>& after, std::size_t count) {
    return restore::ReadHistoryPage(catalogue_, filtro_archivo_, after, count);
}

}  // namespace ui
