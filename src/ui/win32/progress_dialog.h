// The progress window of a long operation, a modeless dialog on top of the main window with no
// close button, and the message pumping of a running operation: windows are painted, and every
// click, key and close request made meanwhile is dropped, but for those the progress window
// takes while it offers "Dejar de esperar".
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "ui/window_texts.h"

namespace ui::win32 {

class ProgressDialog {
public:
    // `stop_waiting` is told of each press of "Dejar de esperar".
    ProgressDialog(HWND owner, std::function<void()> stop_waiting)
        : owner_(owner), stop_waiting_(std::move(stop_waiting)) {}
    ~ProgressDialog() { Close(); }
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Makes the window at the first call, brings it up to date and paints.
    void Show(const ProgressTexts& progress);
    void Close();
    HWND hwnd() const { return window_; }

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Carries out the clicks and keys queued for this window's insides; drops every other.
    void TakeOwnInput();

    HWND owner_;
    std::function<void()> stop_waiting_;
    HWND window_ = nullptr;
};

// Paints what is pending in every window of this thread and drops the input queued for them,
// without carrying out anything else.
void PaintWithoutInput();

// Drops the clicks and keys queued for this thread's windows.
void DropInput();

}  // namespace ui::win32
