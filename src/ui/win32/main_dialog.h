// The Win32 face of the main window "Quelvar - Tivasco": the dialog template IDD_MAIN made into
// a modeless dialog, its controls forwarding the user's events to the window logic
// (ui/main_window_logic.h) and showing what the logic tells them. It decides nothing.
//
//   event                                   forwarded as
//   a button clicked (or Enter, Space)       OnAccepted(its control number)
//   a row selected in a list                 OnSelection
//   an arrow step of the spin box            OnLimitAccepted(the new value)
//   a value typed into it, on Enter or when  OnLimitAccepted(the typed value)
//     the focus leaves it
//   the close button, Alt+F4                 OnCloseRequest
//   F1 (seen in TakeMessage)                 OnHelp
//   an entry of a list's context menu        OnVersionMenu (history), OnFilesMenu
//     (right click, the menu key, Shift+F10)
//
// While an operation runs, the clicks, keys and close requests made meanwhile are dropped.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/main_window_logic.h"
#include "ui/win32/list_control.h"
#include "ui/win32/progress_dialog.h"
#include "ui/window_face.h"

namespace ui::win32 {

class MainDialog : public WindowFace {
public:
    // Makes the window, hidden; hwnd() is null when it could not be made (no display). `now`
    // is the logic's clock (tests give theirs).
    explicit MainDialog(WindowContext& context, MillisecondClock now = SteadyMilliseconds);
    ~MainDialog() override;
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    // The logic's opening, then the window shown at its placement with the focus on the files
    // list.
    void Open();
    HWND hwnd() const { return window_; }
    // Takes a message of the thread's loop that is the window's to handle before it is
    // dispatched (F1, and the dialog manager's keys: Tab, Enter, Space, the arrows); false for
    // any other, which the loop dispatches.
    bool TakeMessage(MSG& message);
    // The window has gone ("Salir", or a close request the logic granted).
    bool ended() const { return window_ == nullptr; }
    // The progress window while one is shown, else null.
    HWND progress_window() const { return progress_->hwnd(); }
    MainWindowLogic& logic() { return *logic_; }

    // WindowFace:
    void ShowRows(ListId list, int rows, int selected) override;
    void ShowLimit(int limit) override;
    ConfirmationAnswer Confirm(const ConfirmationDialog& dialog) override;
    std::vector<std::string> ChooseFiles(const FileDialogTexts& dialog,
                                         const std::string& folder) override;
    void ShowNotice(const Notice& notice) override;
    std::string ChooseSaveFile(const SaveDialogTexts& dialog) override;
    bool Ask(const Question& question) override;
    void ShowComparison(const ComparisonTexts& comparison) override;
    void SetBusy(bool busy) override;
    void ShowProgress(const ProgressTexts& progress) override;
    void CloseProgress() override;
    void Redisplay() override;
    void ApplyPlacement(const Placement& placement) override;
    Placement CurrentPlacement() const override;
    void EndWindow() override;
    void OpenDocument(const std::string& native_path) override;

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void SetUpControls();
    void SetControlFonts();
    void OnCommand(int id, int code);
    void AcceptTypedLimit();
    // WM_CONTEXTMENU from `from` at `screen` (-1, -1 from the keyboard).
    void OnContextMenu(HWND from, POINT screen);
    ListControl& ListOf(ListId list);
    HWND ControlWindow(ui::Control control) const;

    WindowContext& context_;
    HWND window_ = nullptr;
    std::unique_ptr<MainWindowLogic> logic_;
    std::optional<ListControl> files_;
    std::optional<ListControl> history_;
    std::unique_ptr<ProgressDialog> progress_;
    // The fonts of the controls not in the window's size, by size in points.
    std::vector<std::pair<int, HFONT>> fonts_;
    int show_command_ = SW_SHOWNORMAL;
    bool busy_ = false;
    bool showing_limit_ = false;
    bool limit_typed_ = false;  // the spin box's text was typed, not yet accepted
};

}  // namespace ui::win32
