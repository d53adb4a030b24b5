#include "ui/list_rows.h"

#include <utility>

#include "ui/pictures.h"

namespace ui {
namespace {

ListRowTexts Texts(std::string_view path, std::uint32_t size, platform::DayNumber date,
                   platform::StoredTime time) {
    // A file never copied has no date and shows no time; one copied at exactly midnight has a
    // date and the empty time, which is 0:00.
    const platform::ClockTime clock = date != platform::kNoDate && time == platform::kEmptyTime
                                          ? platform::ClockTimeFrom(0, 0, 0, 0)
                                          : platform::UnpackTime(time);
    return {{PictureS255(path), PictureN13(size), PictureD6(date), PictureT1(clock)}};
}

}  // namespace

ListRowTexts TextsOf(const catalogue::FilesListRow& row) {
    return Texts(row.archivo.view(), row.size, row.date, row.time);
}

ListRowTexts TextsOf(const catalogue::HistoryListRow& row) {
    return Texts(row.destino.view(), row.size, row.date, row.time);
}

template <typename Row>
void PagedList<Row>::Clear() {
    rows_.clear();
    next_.reset();
    complete_ = true;
    count_rows_ = 0;
}

template <typename Row>
void PagedList<Row>::Reload(int rows) {
    Clear();
    count_rows_ = static_cast<int>(count_());
    complete_ = false;
    do {
        if (!ReadNextPage()) break;
    } while (loaded() < rows);
}

template <typename Row>
bool PagedList<Row>::ReadNextPage() {
    if (complete_) return false;
    catalogue::ListPage<Row> page = read_(next_, kPageRows);
    rows_.insert(rows_.end(), std::make_move_iterator(page.rows.begin()),
                 std::make_move_iterator(page.rows.end()));
    next_ = page.next;
    complete_ = !next_.has_value();
    // Rows gone since they were counted (another program's, or a read that failed) leave the
    // list shorter; rows come since show at the next reload.
    if (complete_ || loaded() > count_rows_) count_rows_ = loaded();
    return !page.rows.empty();
}

template <typename Row>
const Row* PagedList<Row>::At(int row) {
    if (row < 0 || row >= count_rows_) return nullptr;
    while (row >= loaded() && reading_ && ReadNextPage()) {
    }
    if (row >= loaded()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

template class PagedList<catalogue::FilesListRow>;
template class PagedList<catalogue::HistoryListRow>;

}  // namespace ui
