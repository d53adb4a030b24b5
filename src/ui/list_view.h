// The view of one of the window's lists: columns as wide as the list format gives them in
// dialog units, each with a dividing line on its right and widened or narrowed by the user,
// header and cells aligned and indented per column, whole rows selected one at a time.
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
};

}  // namespace ui
