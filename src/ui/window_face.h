// What the window logic (ui/main_window_logic.h) asks of a face: the Qt widgets on Linux, the
// Win32 dialog on Windows, a scripted fake in the tests. A face shows what it is told and
// forwards the user's events to the logic; it decides nothing. Every text it is given is the
// window's own, in Spanish, as UTF-8. Calls come on the window's one thread, from inside the
// logic's handlers.
#pragma once

#include <string>
#include <vector>

#include "ui/version_menu_texts.h"
#include "ui/window_texts.h"

namespace ui {

class WindowFace {
public:
    virtual ~WindowFace() = default;

    // The list now holds `rows` rows in all (not only those read so far) and `selected` is its
    // selected row (-1: none). The face pulls each row's texts when it shows the row
    // (MainWindowLogic::RowTexts) and scrolls the selected row into view.
    virtual void ShowRows(ListId list, int rows, int selected) = 0;
    // The spin box shows `limit` (1 to 50).
    virtual void ShowLimit(int limit) = 0;

    // Runs the confirmation modally on top of the window until it closes: whether the
    // yes-button closed it, and its placement at closing.
    virtual ConfirmationAnswer Confirm(const ConfirmationDialog& dialog) = 0;
    // Runs the file-open dialog modally in `folder` (native): the full native paths of the
    // chosen files in the dialog's order; none when it was cancelled.
    virtual std::vector<std::string> ChooseFiles(const FileDialogTexts& dialog,
                                                 const std::string& folder) = 0;
    // A warning with one button "OK", modal until it is closed.
    virtual void ShowNotice(const Notice& notice) = 0;
    // Runs the save dialog modally: the full native path chosen; empty when it was cancelled.
    virtual std::string ChooseSaveFile(const SaveDialogTexts& dialog) = 0;
    // Runs the question modally: true only when its yes-button closed it.
    virtual bool Ask(const Question& question) = 0;
    // Shows the program's own comparison in a read-only window, modal until it is closed.
    virtual void ShowComparison(const ComparisonTexts& comparison) = 0;

    // An operation begins (true) or has ended (false). While busy the face shows a busy cursor
    // and takes no click, key or close request: what the user does meanwhile is dropped, never
    // carried out once the operation has ended.
    virtual void SetBusy(bool busy) = 0;
    // Shows the progress window (made at the first call), or brings it up to date, and paints
    // the windows. It takes no input, but for the press of its button "Dejar de esperar" while
    // `progress` offers it, which it hands to MainWindowLogic::OnStopWaiting.
    virtual void ShowProgress(const ProgressTexts& progress) = 0;
    // Closes the progress window, if one is shown.
    virtual void CloseProgress() = 0;
    // Paints what is pending now, without taking input (an operation is running).
    virtual void Redisplay() = 0;

    // The main window's placement in dialog units: applied before the window shows, read when
    // it closes.
    virtual void ApplyPlacement(const Placement& placement) = 0;
    virtual Placement CurrentPlacement() const = 0;
    // "Salir": the window goes away and the program ends. The logic has already closed it.
    virtual void EndWindow() = 0;
    // Opens a file with the desktop's viewer (the help file, on F1).
    virtual void OpenDocument(const std::string& native_path) = 0;
};

}  // namespace ui
