/*
 * Turns window messages into calls of the window logic, and the logic's calls back into changes of
 * the controls. Messages reach Procedure, which finds the object through DWLP_USER and passes them
 * to Handle; the logic answers through the WindowFace overrides. Messages count only while logic_
 * exists, so it is made last and destroyed before the window. A null window_ means that the window
 * has ended or was never made.
 */
#include "ui/win32/main_dialog.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/wide_win.h"
#include "ui/win32/confirmation_box.h"
#include "ui/win32/dialog_metrics.h"
#include "ui/win32/message_box.h"
#include "ui/win32/message_values.h"
#include "ui/win32/open_file_dialog.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/version_dialogs.h"
#include "ui/win32/window_placement.h"
#include "ui/window_layout.h"

namespace ui::win32 {
namespace {

using platform::internal::Narrow;
using platform::internal::Widen;

// Posted after a change of resolution, once the system has scaled the dialog.
constexpr UINT kResolutionChangedMessage = WM_APP + 2;
// The timer of the looks at the catalogue (MainWindowLogic::OnTimerTick).
constexpr UINT_PTR kCatalogueLookTimer = 1;

int IdOf(ui::Control control) { return ARCAVEX_CONTROL_ID(static_cast<int>(control)); }

// The control a button's id names; none for any other id.
std::optional<ui::Control> ButtonOf(int id) {
    // Only buttons match, so the id of a list or of the spin box gives none even though IdOf
    // covers them too.
    for (const ControlLayout& layout : kMainControls) {
        if (layout.kind == ControlKind::kButton && IdOf(layout.control) == id) {
            return layout.control;
        }
    }
    return std::nullopt;
}

}  // namespace

// When the window cannot be made, logic_, progress_ and both lists stay empty: hwnd() must be
// checked before Open, logic() or progress_window() is used. The callbacks given to the lists and
// to the progress window read logic_ when they are called, so they can be made before it.
MainDialog::MainDialog(WindowContext& context, MillisecondClock now) : context_(context) {
    const INITCOMMONCONTROLSEX classes{
        sizeof(INITCOMMONCONTROLSEX),
        ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    // The template's common controls need their window classes registered, or creating the dialog
    // fails.
    InitCommonControlsEx(&classes);
    window_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                                 Procedure, reinterpret_cast<LPARAM>(this));
    if (window_ == nullptr) return;
    SetUpControls();
    progress_ = std::make_unique<ProgressDialog>(window_, [this] { logic_->OnStopWaiting(); });
    logic_ = std::make_unique<MainWindowLogic>(context_, *this, std::move(now));
}

// The progress window goes first, as the main window owns it and its callback uses the logic. With
// logic_ null, Procedure ignores what DestroyWindow sends. The fonts are deleted last, once no
// control uses them.
MainDialog::~MainDialog() {
    progress_.reset();
    logic_.reset();
    if (window_ != nullptr) DestroyWindow(window_);
    for (const auto& [points, font] : fonts_) DeleteObject(font);
}

void MainDialog::Open() {
    logic_->Open();
    SetTimer(window_, kCatalogueLookTimer, static_cast<UINT>(ui::kCatalogueLookMilliseconds),
             nullptr);
    // SW_SHOWNORMAL unless ApplyPlacement has stored another command by now.
    ShowWindow(window_, show_command_);
    // Moves the focus through the dialog manager, which keeps its default button in step; a bare
    // SetFocus would not.
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(files_->hwnd()), TRUE);
    UpdateWindow(window_);
}

bool MainDialog::TakeMessage(MSG& message) {
    if (window_ == nullptr) return false;
    // F1 pressed in another window of the thread, such as the progress window, is not taken as a
    // call for help.
    const bool ours = message.hwnd == window_ || IsChild(window_, message.hwnd);
    if (ours && message.message == WM_KEYDOWN && message.wParam == VK_F1) {
        logic_->OnHelp();
        return true;
    }
    // True means that IsDialogMessageW has already processed the message, so the loop must not
    // dispatch it again.
    return IsDialogMessageW(window_, &message) != FALSE;
}

HWND MainDialog::ControlWindow(ui::Control control) const {
    return GetDlgItem(window_, IdOf(control));
}

// The fonts come first because ListControl expects its control's font to be set. The lists'
// callbacks capture this window and the list's id, not the ListControl, so moving the new
// ListControl into its optional leaves them valid.
void MainDialog::SetUpControls() {
    SetControlFonts();
    const auto list = [this](ui::Control control, ListId id) {
        return ListControl(
            ControlWindow(control), LayoutOf(control).text,
            [this, id](int row) { return logic_->RowTexts(id, row); },
            [this, id](int row) { logic_->OnSelection(id, row); });
    };
    files_.emplace(list(ui::Control::kFilesList, ListId::kFiles));
    history_.emplace(list(ui::Control::kHistoryList, ListId::kHistory));
    SendDlgItemMessageW(window_, IDC_CON_TOPE_ARROWS, UDM_SETRANGE32, catalogue::kLowestLimit,
                        catalogue::kHighestLimit);
    // The picture "n3": up to three digits.
    SendDlgItemMessageW(window_, IDC_CON_TOPE, EM_LIMITTEXT, 3, 0);
}

// Makes one font for each size that differs from the window's and shares it among the controls of
// that size. A size already in fonts_ is reused as it is, so after a change of resolution fonts_
// must be emptied first.
void MainDialog::SetControlFonts() {
    for (const ControlLayout& layout : kMainControls) {
        if (layout.points == kWindowPoints) continue;
        auto font = std::find_if(fonts_.begin(), fonts_.end(),
                                 [&](const auto& made) { return made.first == layout.points; });
        if (font == fonts_.end()) {
            fonts_.emplace_back(layout.points, NewDialogFont(window_, layout.points));
            font = std::prev(fonts_.end());
        }
        SendMessageW(ControlWindow(layout.control), WM_SETFONT,
                     reinterpret_cast<WPARAM>(font->second), TRUE);
    }
}

ListControl& MainDialog::ListOf(ListId list) {
    return list == ListId::kFiles ? *files_ : *history_;
}

INT_PTR CALLBACK MainDialog::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        auto* self = FromMessageValue<MainDialog*>(lparam);
        // Set here because CreateDialogParamW has not returned yet.
        self->window_ = window;
        return FALSE;  // the focus is given when the window shows
    }
    auto* self = FromMessageValue<MainDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    // Some messages, such as WM_SETFONT, come before WM_INITDIALOG, and others while the
    // constructor fills the lists. Handle uses files_, history_ and progress_ unchecked; a
    // non-null logic_ guarantees that they exist.
    if (self == nullptr || self->logic_ == nullptr) return FALSE;
    return self->Handle(message, wparam, lparam);
}

INT_PTR MainDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND: OnCommand(LOWORD(wparam), HIWORD(wparam)); return TRUE;
        case WM_CONTEXTMENU:
            OnContextMenu(FromMessageValue<HWND>(static_cast<LONG_PTR>(wparam)),
                          {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            return TRUE;
        case WM_VSCROLL:
            // The arrows send SB_THUMBPOSITION for a step and SB_ENDSCROLL when released; taking
            // only the first avoids reporting the value again on release.
            if (FromMessageValue<HWND>(lparam) == GetDlgItem(window_, IDC_CON_TOPE_ARROWS) &&
                LOWORD(wparam) == SB_THUMBPOSITION) {
                logic_->OnLimitAccepted(static_cast<int>(
                    SendDlgItemMessageW(window_, IDC_CON_TOPE_ARROWS, UDM_GETPOS32, 0, 0)));
            }
            return TRUE;
        case WM_NOTIFY: {
            const auto& header = *FromMessageValue<const NMHDR*>(lparam);
            LRESULT result = 0;
            for (ListControl* list : {&*files_, &*history_}) {
                if (header.hwndFrom == list->hwnd() && list->OnNotify(header, result)) {
                    // A dialog procedure's return value only says whether the message was handled;
                    // the list reads its real answer from DWLP_MSGRESULT.
                    SetWindowLongPtrW(window_, DWLP_MSGRESULT, result);
                    return TRUE;
                }
            }
            return FALSE;
        }
        case kSelectionLostMessage:
            (static_cast<int>(wparam) == IdOf(ui::Control::kFilesList) ? *files_ : *history_)
                .CheckSelectionLost();
            return TRUE;
        case WM_CLOSE:
            if (logic_->OnCloseRequest()) EndWindow();
            return TRUE;
        case WM_TIMER:
            if (wparam != kCatalogueLookTimer) return FALSE;
            logic_->OnTimerTick();
            return TRUE;
        case WM_SETCURSOR:
            // Without this the next mouse movement would bring back the ordinary cursor during an
            // operation.
            if (!busy_) return FALSE;
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        // FALSE leaves the scaling to the dialog manager. The fonts wait for the posted message,
        // since they are measured from the scaled dialog.
        case WM_DPICHANGED: PostMessageW(window_, kResolutionChangedMessage, 0, 0); return FALSE;
        case kResolutionChangedMessage: {
            std::vector<std::pair<int, HFONT>> old_fonts;
            // Emptying fonts_ makes SetControlFonts create every size anew. The old fonts are
            // deleted only after the controls have received their replacements.
            old_fonts.swap(fonts_);
            SetControlFonts();
            for (const auto& [points, font] : old_fonts) DeleteObject(font);
            files_->FitColumns();
            history_->FitColumns();
            return TRUE;
        }
        default: return FALSE;
    }
}

void MainDialog::OnCommand(int id, int code) {
    if (id == IDC_CON_TOPE) {
        // ShowLimit changes the text too, and that must not count as typing.
        if (code == EN_CHANGE && !showing_limit_) limit_typed_ = true;
        if (code == EN_KILLFOCUS && limit_typed_) AcceptTypedLimit();
        return;
    }
    // Enter where no button has the focus: the spin box's typed value is accepted.
    if (id == IDOK) {
        if (GetFocus() == GetDlgItem(window_, IDC_CON_TOPE)) AcceptTypedLimit();
        return;
    }
    if (code != BN_CLICKED) return;
    // Escape arrives as IDCANCEL with code 0, which equals BN_CLICKED, so the code alone does not
    // prove a click: ButtonOf decides.
    if (const std::optional<ui::Control> button = ButtonOf(id)) logic_->OnAccepted(*button);
}

void MainDialog::OnContextMenu(HWND from, POINT screen) {
    const bool history = from == history_->hwnd();
    if (busy_ || (!history && from != files_->hwnd())) return;
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: beside the selected row, else the list's corner.
        RECT row{};
        const int selected = ListView_GetNextItem(from, -1, LVNI_SELECTED);
        // LVM_GETITEMRECT reads from `left` which part of the row is wanted, then overwrites it
        // with the result.
        row.left = LVIR_BOUNDS;
        if (selected < 0 || !SendMessageW(from, LVM_GETITEMRECT, static_cast<WPARAM>(selected),
                                          reinterpret_cast<LPARAM>(&row))) {
            row = {};
        }
        // A row from 40 to 56 with its left edge at 0 gives (8, 48), halfway down the row; the
        // empty rectangle gives (8, 0). Both are list coordinates until ClientToScreen.
        screen = {row.left + 8, (row.top + row.bottom) / 2};
        ClientToScreen(from, &screen);
    }
    if (history) {
        // The index chosen counts in the order of MenuTexts, which is the menu array's own, so it
        // finds the entry directly. A menu closed without a choice does nothing.
        if (const auto chosen = RunMenu(window_, screen, MenuTexts(kHistoryMenu)))
            logic_->OnVersionMenu(kHistoryMenu.at(*chosen).action);
    } else if (const auto chosen = RunMenu(window_, screen, MenuTexts(kFilesMenu))) {
        logic_->OnFilesMenu(kFilesMenu.at(*chosen).action);
    }
}

// The whole text must be a number: "250" gives 250, while "12a" stops at the letter and "" gives
// an error, so both restore the stored limit. The range is not checked here; the logic gets the
// value as typed.
void MainDialog::AcceptTypedLimit() {
    wchar_t typed[8] = {};
    GetDlgItemTextW(window_, IDC_CON_TOPE, typed, static_cast<int>(std::size(typed)));
    const std::string digits = Narrow(typed);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Cleared before the logic is called: should that open a dialog, the focus would leave the box
    // and EN_KILLFOCUS would accept the same text twice.
    limit_typed_ = false;
    // Nothing that reads as a number: the box shows the stored limit again.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        ShowLimit(logic_->limit());
        return;
    }
    logic_->OnLimitAccepted(value);
}

void MainDialog::ShowRows(ListId list, int rows, int selected) {
    ListOf(list).Show(rows, selected);
}

void MainDialog::ShowLimit(int limit) {
    // The box's EN_CHANGE arrives while SendDlgItemMessageW is still running, so the flag is
    // needed only around that call.
    showing_limit_ = true;
    SendDlgItemMessageW(window_, IDC_CON_TOPE_ARROWS, UDM_SETPOS32, 0, limit);
    showing_limit_ = false;
    limit_typed_ = false;
}

ConfirmationAnswer MainDialog::Confirm(const ConfirmationDialog& dialog) {
    return RunConfirmation(window_, dialog);
}

std::vector<std::string> MainDialog::ChooseFiles(const FileDialogTexts& dialog,
                                                 const std::string& folder) {
    return ChooseFilesToOpen(window_, dialog, folder);
}

void MainDialog::ShowNotice(const Notice& notice) {
    ShowMessageBox(window_, notice.title, notice.text, MB_ICONWARNING);
}

std::string MainDialog::ChooseSaveFile(const SaveDialogTexts& dialog) {
    return RunSaveDialog(window_, dialog);
}

bool MainDialog::Ask(const Question& question) { return RunQuestion(window_, question); }

void MainDialog::ShowComparison(const ComparisonTexts& comparison) {
    RunComparisonWindow(window_, comparison);
}

void MainDialog::SetBusy(bool busy) {
    busy_ = busy;
    // Input made during the operation is dropped before the message loop can deliver it to a
    // window that is no longer busy.
    if (!busy) DropInput();
    // Set at once, since WM_SETCURSOR comes only when the mouse moves.
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void MainDialog::ShowProgress(const ProgressTexts& progress) { progress_->Show(progress); }

void MainDialog::CloseProgress() { progress_->Close(); }

void MainDialog::Redisplay() {
    // Paints now, without waiting for the message loop to deliver WM_PAINT.
    UpdateWindow(window_);
    PaintWithoutInput();
}

void MainDialog::ApplyPlacement(const Placement& placement) {
    // The show command is kept for Open, so the window stays hidden until the logic's opening is
    // done.
    show_command_ = SetPlacement(window_, placement);
}

Placement MainDialog::CurrentPlacement() const { return PlacementOf(window_); }

// A second call does nothing, and the destructor then skips DestroyWindow. The logic is left alive
// because this may be called from inside one of its own methods. The catalogue timer ends with the
// window.
void MainDialog::EndWindow() {
    if (window_ == nullptr) return;
    progress_->Close();
    DestroyWindow(window_);
    window_ = nullptr;
}

void MainDialog::OpenDocument(const std::string& native_path) {
    // The shell picks the program registered for the file's type.
    ShellExecuteW(window_, L"open", Widen(native_path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace ui::win32
