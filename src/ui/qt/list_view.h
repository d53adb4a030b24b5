// The view of one of the window's lists: columns as the list format gives them in dialog
// units, fitted to the list's visible width (the path column gives way, so "Bytes", "Fecha" and
// "Hora" are always seen whole and nothing scrolls sideways), each with a dividing line on its
// right and widened or narrowed by the user, header and cells aligned and indented per column,
// whole rows selected one at a time. Home and End go to the first and the last row of the
// whole list; Left and Right move nothing.
#pragma once

#include <QTableView>

#include "ui/dialog_units.h"

namespace ui {

class ListModel;

class ListView : public QTableView {
public:
    // `units` are the window's; the list shows its rows in `font`.
    ListView(ListModel* model, const DialogUnits& units, const QFont& font, QWidget* parent);

    // The row of the current selection, or -1 when none is selected.
    int SelectedRow() const;
    void SelectRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void FitColumns();

    DialogUnits units_;
    int fitted_width_ = -1;
};

}  // namespace ui
