/*
 * Presents one of the window's two lists to a Qt view as a flat, read-only table. Texts come from
 * the window logic a whole row at a time and are kept for the last row asked for, while alignments
 * and headers come from the column formats. Whoever changes the rows behind the list has to call
 * Reset, or the view and the kept row stay as they were.
 */
#include "ui/qt/list_model.h"

namespace ui {

ListModel::ListModel(MainWindowLogic& logic, ListId list, QObject* parent)
    : QAbstractTableModel(parent), logic_(logic), list_(list) {}

Qt::Alignment ListModel::AlignmentOf(int column) {
    const Align align = kColumnFormats.at(static_cast<std::size_t>(column)).align;
    return (align == Align::kLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
}

int ListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : logic_.RowCount(list_);
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(index.column()));
    if (role != Qt::DisplayRole) return {};
    // A view asks cell by cell, so keeping one row means RowTexts runs once for neighbouring cells
    // instead of once for each.
    if (cached_row_ != index.row()) {
        cached_ = logic_.RowTexts(list_, index.row());
        // A row not read yet (an operation is running) is asked for again once it has ended.
        cached_row_ = cached_.cells[0].empty() ? -1 : index.row();
    }
    return QString::fromStdString(cached_.cells.at(static_cast<std::size_t>(index.column())));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(section));
    if (role != Qt::DisplayRole) return {};
    const char* header = kColumnFormats.at(static_cast<std::size_t>(section)).header;
    // A column without a header of its own takes the text of the list control it belongs to.
    if (header == nullptr) {
        header =
            LayoutOf(list_ == ListId::kFiles ? Control::kFilesList : Control::kHistoryList).text;
    }
    return QString::fromUtf8(header);
}

void ListModel::Reset() {
    beginResetModel();
    // Row numbers can stay the same while their contents change, so the kept row must go before
    // the view reads again.
    cached_row_ = -1;
    endResetModel();
}

}  // namespace ui
