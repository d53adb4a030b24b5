// One of the main window's lists as a SysListView32 in report and virtual mode: it holds no
// rows, only their number; it asks for a row's texts as it paints the row (or as someone
// reads them with LVM_GETITEMTEXTW) and tells when the user selects a row. Its four columns
// (path, "Bytes", "Fecha", "Hora") are fitted to the list's visible width, so every column is
// seen whole whether or not the vertical scroll bar shows, and each has a dividing line on its
// right the whole height of the list.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <functional>

#include "ui/window_texts.h"

namespace ui::win32 {

class ListControl {
public:
    using RowTexts = std::function<ListRowTexts(int row)>;
    using Selected = std::function<void(int row)>;  // -1: none

    // `list` is the dialog's control, its font set.
    ListControl(HWND list, const char* first_header, RowTexts texts, Selected selected);

    HWND hwnd() const { return list_; }
    // Shows `rows` rows with `selected` selected (-1: none) and in view; tells nobody.
    void Show(int rows, int selected);
    // Sets the columns' widths from their dialog units for the list as it is now.
    void FitColumns();
    // The list's WM_NOTIFY; true when it answered with `result`.
    bool OnNotify(const NMHDR& header, LRESULT& result);
    // After a selection was lost: tells it when no row was selected again meanwhile.
    void CheckSelectionLost();

private:
    void GiveTexts(NMLVDISPINFOW& request);
    void OnItemChanged(const NMLISTVIEW& change);
    LRESULT OnCustomDraw(const NMLVCUSTOMDRAW& draw);
    int SelectedInList() const;

    HWND list_;
    RowTexts texts_;
    Selected selected_;
    bool showing_ = false;  // the face, not the user, changes the selection
    int told_selected_ = -1;
};

// Posted to the list's dialog, with the list's control id as wParam, when a row lost the
// selection; the dialog calls CheckSelectionLost then.
inline constexpr UINT kSelectionLostMessage = WM_APP + 1;

}  // namespace ui::win32
