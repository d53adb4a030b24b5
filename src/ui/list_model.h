// The common part of the window's two lists: four columns (path, "Bytes", "Fecha", "Hora")
// shown through the pictures s255, n13, d6 and t1, rows loaded a page at a time as the view
// scrolls towards them (never the whole table at once), and the loaded rows kept so that an
// operation on the selected row reads it from the list, not from the table.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "restore/list_rows.h"

namespace ui {

class ListModel : public QAbstractTableModel {
public:
    // Rows read from the catalogue in one go: a screenful or two.
    static constexpr std::size_t kPageRows = 64;

    explicit ListModel(QString first_header, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Forgets the loaded rows and reads them again from the first, at least `rows` of them
    // (while there are that many), so that a reload keeps what the view had loaded.
    void Reload(int rows = 0);

    // While an operation runs, the list reads nothing: its table's scan belongs to the
    // operation, and the window still paints (and its view would ask for rows) meanwhile.
    void SetReading(bool reading) { reading_ = reading; }

    // The widths (in dialog units) and the header's and cells' indents of the columns.
    static int ColumnWidth(int column);
    static int HeaderIndent(int column);
    static int CellIndent(int column);
    static Qt::Alignment ColumnAlignment(int column);

protected:
    struct Cells {
        std::string_view path;
        std::uint32_t size;
        platform::DayNumber date;
        platform::StoredTime time;
    };
    virtual Cells CellsOf(int row) const = 0;
    virtual int LoadedRows() const = 0;
    // Reads the next page of rows aside and returns how many it holds; `more` tells whether
    // further rows follow. TakePage then appends them to the loaded rows.
    virtual int ReadPage(bool& more) = 0;
    virtual void TakePage() = 0;
    virtual void ForgetRows() = 0;

private:
    QString first_header_;
    bool complete_ = true;
    bool fetching_ = false;
    bool reading_ = true;
};

// A list of `Row`s (restore::FilesListRow or restore::HistoryListRow) read through `Read`.
template <typename Row>
class PagedListModel : public ListModel {
public:
    using ListModel::ListModel;

    // The loaded row `row`, as the list holds it; none outside the loaded rows.
    std::optional<Row> RowAt(int row) const {
        if (row < 0 || row >= LoadedRows()) return std::nullopt;
        return rows_[static_cast<std::size_t>(row)];
    }

protected:
    virtual restore::ListPage<Row> Read(const std::optional<restore::ListCursor>& after,
                                        std::size_t count) = 0;
    const Row& RowRef(int row) const { return rows_[static_cast<std::size_t>(row)]; }

    int LoadedRows() const override { return static_cast<int>(rows_.size()); }
    int ReadPage(bool& more) override {
        page_ = Read(next_, kPageRows);
        next_ = page_.next;
        more = next_.has_value();
        return static_cast<int>(page_.rows.size());
    }
    void TakePage() override {
        rows_.insert(rows_.end(), std::make_move_iterator(page_.rows.begin()),
                     std::make_move_iterator(page_.rows.end()));
        page_.rows.clear();
    }
    void ForgetRows() override {
        rows_.clear();
        next_.reset();
    }

private:
    std::vector<Row> rows_;
    restore::ListPage<Row> page_;
    std::optional<restore::ListCursor> next_;
};

}  // namespace ui
