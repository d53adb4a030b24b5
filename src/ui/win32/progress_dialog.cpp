#include "ui/win32/progress_dialog.h"

#include <commctrl.h>

#include <utility>

#include "platform/wide_win.h"
#include "ui/win32/message_values.h"
#include "ui/win32/resource_ids.h"

namespace ui::win32 {
namespace {

using platform::internal::Widen;

// The clicks and keys, and the close and system-menu requests posted to windows (the
// taskbar's), as ranges of messages.
constexpr std::pair<UINT, UINT> kInput[] = {{WM_KEYFIRST, WM_KEYLAST},
                                            {WM_MOUSEFIRST, WM_MOUSELAST},
                                            {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
                                            {WM_CLOSE, WM_CLOSE},
                                            {WM_SYSCOMMAND, WM_SYSCOMMAND}};

void SetText(HWND window, int id, const std::string& text) {
    SetDlgItemTextW(window, id, Widen(text).c_str());
}

}  // namespace

// Nothing closes it but the operation's end (its Escape and Enter name no command it has), and
// it takes the focus from nobody. The cursor over it stays the busy one, as over the main
// window, but over the button that can be pressed.
INT_PTR CALLBACK ProgressDialog::Procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        return FALSE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDC_PROGRESS_STOP_WAITING &&
        HIWORD(wparam) == BN_CLICKED) {
        auto* self = FromMessageValue<ProgressDialog*>(GetWindowLongPtrW(window, DWLP_USER));
        if (self != nullptr && self->stop_waiting_) self->stop_waiting_();
        return TRUE;
    }
    if (message != WM_SETCURSOR) return FALSE;
    if (FromMessageValue<HWND>(static_cast<LONG_PTR>(wparam)) ==
        GetDlgItem(window, IDC_PROGRESS_STOP_WAITING)) {
        return FALSE;
    }
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

void ProgressDialog::Show(const ProgressTexts& progress) {
    if (window_ == nullptr) {
        window_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS),
                                     owner_, Procedure, reinterpret_cast<LPARAM>(this));
        if (window_ == nullptr) return;
        SetText(window_, IDC_PROGRESS_STOP_WAITING, kStopWaitingText);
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
    SetText(window_, IDC_PROGRESS_HOLDER, progress.holder);
    ShowWindow(GetDlgItem(window_, IDC_PROGRESS_STOP_WAITING),
               progress.offers_stop_waiting ? SW_SHOWNA : SW_HIDE);
    if (progress.offers_stop_waiting) TakeOwnInput();
    PaintWithoutInput();
}

void ProgressDialog::TakeOwnInput() {
    MSG message;
    for (const auto& [first, last] : kInput) {
        while (window_ != nullptr && PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
            const bool own = message.hwnd == window_ || IsChild(window_, message.hwnd);
            // Only keys and clicks inside it: its frame (a drag would run a loop of its own) and
            // its close and system-menu requests are dropped as well, as it closes by itself.
            if (!own || (first != WM_KEYFIRST && first != WM_MOUSEFIRST)) continue;
            if (IsDialogMessageW(window_, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void ProgressDialog::Close() {
    if (window_ == nullptr) return;
    DestroyWindow(window_);
    window_ = nullptr;
}

void DropInput() {
    MSG message;
    for (const auto& [first, last] : kInput) {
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
