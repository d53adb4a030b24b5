#include "ui/win32/progress_dialog.h"

#include <commctrl.h>

#include <utility>

#include "platform/wide_win.h"
#include "ui/win32/resource_ids.h"

namespace ui::win32 {
namespace {

using platform::internal::Widen;

// Nothing closes it but the operation's end, and it takes the focus from nobody. The cursor
// over it stays the busy one, as over the main window.
INT_PTR CALLBACK ProgressProcedure(HWND window, UINT message, WPARAM, LPARAM) {
    if (message != WM_SETCURSOR) return FALSE;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

void SetText(HWND window, int id, const std::string& text) {
    SetDlgItemTextW(window, id, Widen(text).c_str());
}

}  // namespace

void ProgressDialog::Show(const ProgressTexts& progress) {
    if (window_ == nullptr) {
        window_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS),
                                     owner_, ProgressProcedure, 0);
        if (window_ == nullptr) return;
        SendDlgItemMessageW(window_, IDC_PROGRESS_FILE_BAR, PBM_SETRANGE32, 0, 100);
        ShowWindow(window_, SW_SHOWNA);
    }
    SetWindowTextW(window_, Widen(progress.title).c_str());
    SetText(window_, IDC_PROGRESS_COUNT, progress.count);
    SendDlgItemMessageW(window_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, progress.files_to_examine);
    SendDlgItemMessageW(window_, IDC_PROGRESS_BAR, PBM_SETPOS,
                        static_cast<WPARAM>(progress.files_done), 0);
    SetText(window_, IDC_PROGRESS_FILE, progress.file);
    SendDlgItemMessageW(window_, IDC_PROGRESS_FILE_BAR, PBM_SETPOS,
                        static_cast<WPARAM>(progress.file_percent), 0);
    PaintWithoutInput();
}

void ProgressDialog::Close() {
    if (window_ == nullptr) return;
    DestroyWindow(window_);
    window_ = nullptr;
}

void DropInput() {
    MSG message;
    // Keys, the mouse in the windows' insides and on their frames (the close button, the
    // title bar), and the close and system-menu requests posted to them (the taskbar's).
    for (const auto& [first, last] : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST},
                                      {WM_MOUSEFIRST, WM_MOUSELAST},
                                      {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
                                      {WM_CLOSE, WM_CLOSE},
                                      {WM_SYSCOMMAND, WM_SYSCOMMAND}}) {
        while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
        }
    }
}

void PaintWithoutInput() {
    DropInput();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
        DispatchMessageW(&message);
    }
}

}  // namespace ui::win32
