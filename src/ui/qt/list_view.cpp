/*
 * Draws a table whose texts stand at per-column indents and keeps its columns fitted to the
 * viewport. The constructor installs a header and a cell delegate that let the Qt style draw the
 * background and then draw the text themselves, with the indents from kColumnFormats. A resize of
 * the viewport leads to FitColumns, which remembers the width it last fitted. SelectRow and
 * SelectedRow set and read the selection by row number, with -1 for none.
 */
#include "ui/qt/list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/qt/list_model.h"
#include "ui/window_layout.h"

namespace ui {
namespace {

// Moves a text by `indent` pixels from the edge it is aligned to (a centred text to the right).
QRect Indented(QRect rect, Qt::Alignment alignment, int indent) {
    // For a centred text both edges move, so the width stays and the centre shifts by the full
    // indent: with an indent of 6, x from 0 to 99 becomes 6 to 105. Moving the left edge alone
    // would shift the centre by 3.
    if (alignment & Qt::AlignRight) return rect.adjusted(0, 0, -indent, 0);
    return rect.adjusted(indent, 0, alignment & Qt::AlignHCenter ? indent : 0, 0);
}

class IndentedHeader : public QHeaderView {
public:
    IndentedHeader(const DialogUnits& units, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), units_(units) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override {
        if (!rect.isValid()) return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logical_index;
        // CE_HeaderSection draws the section without its label, so the text below is the sole one
        // and can stand at its indent.
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        const auto alignment =
            model()
                ->headerData(logical_index, Qt::Horizontal, Qt::TextAlignmentRole)
                .value<Qt::Alignment>();
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(
            Indented(rect, alignment,
                     units_.ToPixelsX(
                         kColumnFormats.at(static_cast<std::size_t>(logical_index)).header_indent)),
            static_cast<int>(alignment),
            model()->headerData(logical_index, Qt::Horizontal, Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    DialogUnits units_;
};

class IndentedCells : public QStyledItemDelegate {
public:
    IndentedCells(const DialogUnits& units, QObject* parent)
        : QStyledItemDelegate(parent), units_(units) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text;
        // With the text emptied the style draws the background and the selection but no words;
        // left in, they would appear a second time without the indent.
        cell.text.clear();
        const QWidget* view = cell.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);  // background
        painter->save();
        const bool selected = cell.state & QStyle::State_Selected;
        // The style no longer draws the text, so the colour for a selected row has to be picked
        // here.
        painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(cell.font);
        painter->drawText(
            Indented(cell.rect, cell.displayAlignment,
                     units_.ToPixelsX(
                         kColumnFormats.at(static_cast<std::size_t>(index.column())).cell_indent)),
            static_cast<int>(cell.displayAlignment), text);
        painter->restore();
    }

private:
    DialogUnits units_;
};

}  // namespace

ListView::ListView(ListModel* model, const DialogUnits& units, const QFont& font, QWidget* parent)
    : QTableView(parent), units_(units) {
    setFont(font);
    setHorizontalHeader(new IndentedHeader(units, this));
    // The model must be set before FitColumns runs: without columns there would be no widths to
    // set, yet fitted_width_ would be recorded and a later call at the same width would return
    // early.
    setModel(model);
    setItemDelegate(new IndentedCells(units, this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    // The columns fit the list; the user narrows or widens them by their dividers rather than
    // by scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 2);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    FitColumns();
    setAccessibleName(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString());
}

void ListView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // Each column's dividing line on its right, the whole height of the list.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Mid));
    for (int column = 0; column < model()->columnCount(); ++column) {
        // The last pixel inside the column: one that starts at 100 and is 50 wide gets its line at
        // 149.
        const int right = columnViewportPosition(column) + columnWidth(column) - 1;
        painter.drawLine(right, 0, right, viewport()->height());
    }
}

void ListView::FitColumns() {
    // Fitted again whenever the rows' width changes, as when the vertical scroll bar comes or
    // goes.
    const int width = viewport()->width();
    // A change of height alone ends here, so widths the user has dragged survive it; a new width
    // replaces them. The initial -1 lets the first call through.
    if (width == fitted_width_) return;
    fitted_width_ = width;
    const std::array<int, kColumns> widths = ui::FitColumns(width, units_);
    for (int column = 0; column < kColumns; ++column) {
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
}

bool ListView::viewportEvent(QEvent* event) {
    // Fitted before the base class handles the resize, so that it works out its geometry with the
    // new widths.
    if (event->type() == QEvent::Resize) FitColumns();
    return QTableView::viewportEvent(event);
}

// Home and End ignore the modifiers and, in an empty list, return an invalid index instead of
// asking for row -1. Left and Right answer with the current index, so the cursor stays put.
QModelIndex ListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int rows = model()->rowCount();
    switch (action) {
        case MoveHome: return rows > 0 ? model()->index(0, 0) : QModelIndex();
        case MoveEnd: return rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();
        case MoveLeft:
        case MoveRight: return currentIndex();
        default: return QTableView::moveCursor(action, modifiers);
    }
}

int ListView::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListView::SelectRow(int row) {
    // Clearing the selection makes SelectedRow return -1, so an out-of-range row reads back as
    // none.
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    // Moves the current index together with the selection, so the arrow keys go on from this row.
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

}  // namespace ui
