/*
 * Turns loaded rows into the text, alignment and headers a table view asks for, and controls when
 * further rows are read. Subclasses read a page aside and then append it, so the view can be told
 * the exact row range before the rows appear. Reload starts from the first row, and fetchMore
 * continues until a page reports that nothing follows.
 */
#include "ui/list_model.h"

#include <QScopedValueRollback>
#include <array>

#include "ui/pictures.h"

namespace ui {
namespace {

// These values index kFormats, so both keep the same order; kColumns is the count and stays last.
enum Column { kPath, kBytes, kFecha, kHora, kColumns };

struct ColumnFormat {
    int width;
    int header_indent;
    int cell_indent;
    Qt::Alignment alignment;  // of the header and of the cells alike
};

// "263L(2)|M~...~L(4)@s255@52C(2)|M~Bytes~C(1)@n13@40C(2)|M~Fecha~C(1)@d6@40C(2)|M~Hora~C(0)@t1@"
constexpr std::array<ColumnFormat, kColumns> kFormats{{
    {263, 4, 2, Qt::AlignLeft | Qt::AlignVCenter},
    {52, 1, 2, Qt::AlignHCenter | Qt::AlignVCenter},
    {40, 1, 2, Qt::AlignHCenter | Qt::AlignVCenter},
    {40, 0, 2, Qt::AlignHCenter | Qt::AlignVCenter},
}};

}  // namespace

ListModel::ListModel(QString first_header, QObject* parent)
    : QAbstractTableModel(parent), first_header_(std::move(first_header)) {}

// `at` throws for a column outside the table; a negative one becomes a huge index and throws too.
int ListModel::ColumnWidth(int column) {
    return kFormats.at(static_cast<std::size_t>(column)).width;
}
int ListModel::HeaderIndent(int column) {
    return kFormats.at(static_cast<std::size_t>(column)).header_indent;
}
int ListModel::CellIndent(int column) {
    return kFormats.at(static_cast<std::size_t>(column)).cell_indent;
}
Qt::Alignment ListModel::ColumnAlignment(int column) {
    return kFormats.at(static_cast<std::size_t>(column)).alignment;
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : LoadedRows();
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // CellsOf reaches the loaded rows without a bounds check of its own, so an invalid index must
    // stop here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(index.column()));
    if (role != Qt::DisplayRole) return {};
    const Cells cells = CellsOf(index.row());
    switch (index.column()) {
        case kPath: return PictureS255(cells.path);
        case kBytes: return PictureN13(cells.size);
        case kFecha: return PictureD6(cells.date);
        case kHora:
            // A file never copied has no date and shows no time; one copied at exactly
            // midnight has a date and the empty time, which is 0:00.
            if (cells.date != platform::kNoDate && cells.time == platform::kEmptyTime) {
                return PictureT1(platform::ClockTimeFrom(0, 0, 0, 0));
            }
            return PictureT1(platform::UnpackTime(cells.time));
        default: return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case kPath: return first_header_;
        case kBytes: return QStringLiteral("Bytes");
        case kFecha: return QStringLiteral("Fecha");
        case kHora: return QStringLiteral("Hora");
        default: return {};
    }
}

// complete_ starts true, so a view gets no rows before the first Reload.
bool ListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !complete_ && reading_;
}

void ListModel::fetchMore(const QModelIndex& parent) {
    // A view may ask again while it is told of the rows being added.
    if (fetching_ || !canFetchMore(parent)) return;
    const QScopedValueRollback<bool> fetching(fetching_, true);
    bool more = false;
    const int before = LoadedRows();
    const int read = ReadPage(more);
    complete_ = !more;
    if (read == 0) return;
    // The page is already read but not yet appended: Qt needs the range first, and LoadedRows must
    // change only between the begin and end calls. With 64 rows loaded and 10 read, the range is
    // 64 to 73.
    beginInsertRows({}, before, before + read - 1);
    TakePage();
    endInsertRows();
}

// Reads at least one page even for 0 rows, and whole pages after that: Reload(65) loads up to 128
// rows. The model reset also drops the view's selection, which the caller has to set again.
void ListModel::Reload(int rows) {
    beginResetModel();
    ForgetRows();
    bool more = true;
    do {
        ReadPage(more);
        TakePage();
    } while (more && LoadedRows() < rows);
    complete_ = !more;
    endResetModel();
}

}  // namespace ui
