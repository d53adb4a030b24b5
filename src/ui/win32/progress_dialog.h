// The progress window of a long operation, a modeless dialog on top of the main window with no
// close button, and the message pumping of a running operation: windows are painted, and every
// click, key and close request made meanwhile is dropped.
#pragma once

#include <windows.h>

#include "ui/window_texts.h"

namespace ui::win32 {

class ProgressDialog {
public:
    explicit ProgressDialog(HWND owner) : owner_(owner) {}
    ~ProgressDialog() { Close(); }
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Makes the window at the first call, brings it up to date and paints.
    void Show(const ProgressTexts& progress);
    void Close();
    HWND hwnd() const { return window_; }

private:
    HWND owner_;
    HWND window_ = nullptr;
};

// Paints what is pending in every window of this thread and drops the input queued for them,
// without carrying out anything else.
void PaintWithoutInput();

// Drops the clicks and keys queued for this thread's windows.
void DropInput();

}  // namespace ui::win32
