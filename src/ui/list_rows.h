// One of the window's lists as the logic keeps it: the whole row count, known when the list is
// loaded (so that a face's scroll bar and End reach the last row), and the rows read so far,
// read from the catalogue 64 at a time through the keys as the face asks for them (never the
// whole table at once). An operation on the selected row reads it from here, not from the
// table. While an operation runs the list reads nothing: the tables' scans belong to it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "catalogue/list_pages.h"
#include "ui/window_texts.h"

namespace ui {

inline constexpr std::size_t kPageRows = 64;

ListRowTexts TextsOf(const catalogue::FilesListRow& row);
ListRowTexts TextsOf(const catalogue::HistoryListRow& row);

template <typename Row>
class PagedList {
public:
    using ReadPage = std::function<catalogue::ListPage<Row>(
        const std::optional<catalogue::ListCursor>& after, std::size_t count)>;
    using CountRows = std::function<std::int64_t()>;

    PagedList(ReadPage read, CountRows count) : read_(std::move(read)), count_(std::move(count)) {}

    // Forgets the rows, counts them again and reads the pages that hold the first `rows`.
    void Reload(int rows);
    // Forgets everything; the list is empty until the next Reload.
    void Clear();
    // Row `row`, reading the pages up to it; none outside the list, or when it is not read yet
    // while reading is off. A list that ends before its count shrinks to what it holds.
    const Row* At(int row);
    int count() const { return count_rows_; }
    int loaded() const { return static_cast<int>(rows_.size()); }
    void SetReading(bool reading) { reading_ = reading; }

private:
    bool ReadNextPage();

    ReadPage read_;
    CountRows count_;
    std::vector<Row> rows_;
    std::optional<catalogue::ListCursor> next_;
    bool complete_ = true;
    bool reading_ = true;
    int count_rows_ = 0;
};

}  // namespace ui
