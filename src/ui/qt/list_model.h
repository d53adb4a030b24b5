// One of the window's lists as Qt's views see it: the rows, their count and the texts of their
// four columns come from the window logic, which reads them from the catalogue a page at a
// time as the view shows them; the model only hands them on, with the columns' headers and
// alignments.
#pragma once

#include <QAbstractTableModel>

#include "ui/main_window_logic.h"

namespace ui {

class ListModel : public QAbstractTableModel {
public:
    ListModel(MainWindowLogic& logic, ListId list, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The logic has reloaded the list: every row is asked for again.
    void Reset();

    static Qt::Alignment AlignmentOf(int column);

private:
    MainWindowLogic& logic_;
    ListId list_;
    // The row whose texts were asked for last: a view asks for each of its cells in turn.
    mutable int cached_row_ = -1;
    mutable ListRowTexts cached_;
};

}  // namespace ui
