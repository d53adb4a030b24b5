#include "ui/win32/list_control.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/wide_win.h"
#include "ui/win32/dialog_metrics.h"
#include "ui/window_layout.h"

namespace ui::win32 {
namespace {

using platform::internal::Widen;

}  // namespace

ListControl::ListControl(HWND list, const char* first_header, RowTexts texts, Selected selected)
    : list_(list), texts_(std::move(texts)), selected_(std::move(selected)) {
    // Not redrawn while the columns are made: each column added or sized would otherwise set
    // the scroll bars and place the header anew.
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < kColumns; ++column) {
        const ColumnFormat& format = kColumnFormats[static_cast<std::size_t>(column)];
        std::wstring header = Widen(format.header != nullptr ? format.header : first_header);
        LVCOLUMNW added{};
        added.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
        added.fmt = format.align == Align::kLeft ? LVCFMT_LEFT : LVCFMT_CENTER;
        added.pszText = header.data();
        added.iSubItem = column;
        ListView_InsertColumn(list_, column, &added);
    }
    FitColumns();
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
}

void ListControl::Show(int rows, int selected) {
    showing_ = true;
    if (ListView_GetItemCount(list_) != rows) {
        // Without LVSICF_NOINVALIDATEALL the list repaints every row it shows, as new rows
        // call for.
        ListView_SetItemCountEx(list_, rows, LVSICF_NOSCROLL);
    } else {
        // As many rows as before, other ones: only they are repainted. Setting the same count
        // would also set and redraw the scroll bar and place the header anew, twice over, for
        // nothing.
        InvalidateRect(list_, nullptr, TRUE);
    }
    if (selected >= 0 && selected < rows) {
        // The list selects one row at a time: the row selected takes the selection and the
        // focus from any other, without a walk over every row as clearing them all makes.
        ListView_SetItemState(list_, selected, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_, selected, FALSE);
    } else {
        ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    told_selected_ = selected;
    showing_ = false;
    FitColumns();
}

void ListControl::FitColumns() {
    RECT inside{};
    GetClientRect(list_, &inside);
    const std::array<int, kColumns> widths =
        ui::FitColumns(inside.right - inside.left, UnitsOf(GetParent(list_)));
    for (int column = 0; column < kColumns; ++column) {
        if (ListView_GetColumnWidth(list_, column) != widths[static_cast<std::size_t>(column)]) {
            ListView_SetColumnWidth(list_, column, widths[static_cast<std::size_t>(column)]);
        }
    }
}

bool ListControl::OnNotify(const NMHDR& header, LRESULT& result) {
    switch (header.code) {
        case LVN_GETDISPINFOW:
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the list's own request
            GiveTexts(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
            result = 0;
            return true;
        case LVN_ITEMCHANGED:
            OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(&header));
            result = 0;
            return true;
        case NM_CUSTOMDRAW:
            result = OnCustomDraw(*reinterpret_cast<const NMLVCUSTOMDRAW*>(&header));
            return true;
        default: return false;
    }
}

void ListControl::GiveTexts(NMLVDISPINFOW& request) {
    LVITEMW& item = request.item;
    if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
    const ListRowTexts row = texts_(item.iItem);
    const std::wstring text =
        Widen(row.cells[static_cast<std::size_t>(std::clamp(item.iSubItem, 0, kColumns - 1))]);
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    text.copy(item.pszText, length);
    item.pszText[length] = L'\0';
}

int ListControl::SelectedInList() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

void ListControl::OnItemChanged(const NMLISTVIEW& change) {
    if (showing_ || !(change.uChanged & LVIF_STATE)) return;
    const bool was = change.uOldState & LVIS_SELECTED;
    const bool is = change.uNewState & LVIS_SELECTED;
    if (is && !was && change.iItem >= 0) {
        if (change.iItem != told_selected_) {
            told_selected_ = change.iItem;
            selected_(change.iItem);
        }
    } else if (was && !is) {
        // Moving the selection first takes it from the old row, then gives it to the new one:
        // whether it was lost is known once the list is done.
        PostMessageW(GetParent(list_), kSelectionLostMessage,
                     static_cast<WPARAM>(GetDlgCtrlID(list_)), 0);
    }
}

void ListControl::CheckSelectionLost() {
    if (SelectedInList() >= 0 || told_selected_ < 0) return;
    told_selected_ = -1;
    selected_(-1);
}

LRESULT ListControl::OnCustomDraw(const NMLVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYPOSTPAINT;
    if (draw.nmcd.dwDrawStage != CDDS_POSTPAINT) return CDRF_DODEFAULT;
    HWND header = ListView_GetHeader(list_);
    RECT inside{};
    GetClientRect(list_, &inside);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ previous = SelectObject(draw.nmcd.hdc, pen);
    for (int column = 0; column < kColumns; ++column) {
        RECT item{};
        Header_GetItemRect(header, column, &item);
        MapWindowPoints(header, list_, reinterpret_cast<POINT*>(&item), 2);
        MoveToEx(draw.nmcd.hdc, item.right - 1, item.bottom, nullptr);
        LineTo(draw.nmcd.hdc, item.right - 1, inside.bottom);
    }
    SelectObject(draw.nmcd.hdc, previous);
    DeleteObject(pen);
    return CDRF_DODEFAULT;
}

}  // namespace ui::win32
