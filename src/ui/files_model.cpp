/*
 * Feeds the watched-files list: the paged base asks Read for pages and keeps their rows, and
 * CellsOf picks from a kept row the four values that ListModel formats.
 */
#include "ui/files_model.h"

namespace ui {

FilesModel::FilesModel(catalogue::Catalogue& catalogue, QObject* parent)
    : PagedListModel(QStringLiteral("Archivos Respaldados"), parent), catalogue_(catalogue) {}

ListModel::Cells FilesModel::CellsOf(int row) const {
    const restore::FilesListRow& files_row = RowRef(row);
    return {files_row.archivo.view(), files_row.size, files_row.date, files_row.time};
}

restore::ListPage<restore::FilesListRow> FilesModel::Read(
    const std::optional<restore::ListCursor>& after, std::size_t count) {
    return restore::ReadFilesPage(catalogue_, after, count);
}

}  // namespace ui
