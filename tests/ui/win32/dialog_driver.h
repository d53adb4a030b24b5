// Drives the Win32 face in process as a user would, by messages: buttons clicked (BM_CLICK),
// keys given to the focused control through the dialog manager, list texts read back
// (LVM_GETITEMTEXTW), and the modal dialogs the window opens (confirmations, message boxes,
// the system's file dialog) answered from inside their own loops, once each has shown.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/wide_win.h"
#include "ui/win32/message_values.h"
#include "ui/win32/resource_ids.h"

// Rectangles compared and printed whole in the tests' expectations.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& rect) {
    return out << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom
               << ")";
}

namespace win32_testing {

using platform::internal::Narrow;
using platform::internal::Widen;

// What a message loop hands a window before it dispatches a message: true when the window took
// it (the main window's TakeMessage, a dialog's IsDialogMessage).
using TakeMessage = std::function<bool(MSG& message)>;

inline TakeMessage DialogManagerOf(HWND dialog) {
    return [dialog](MSG& message) { return IsDialogMessageW(dialog, &message) != FALSE; };
}

// Carries out what is queued for this thread's windows, as a message loop does.
inline void Pump(const TakeMessage& take) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (take(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Waits, carrying out what is queued, until an enabled window has the keyboard focus: a
// dialog just shown is given it as the system activates it, which under wine can come a moment
// after it shows (until then the focus is nowhere, or still in the window the dialog disabled).
// The window that has it, or none after ten seconds.
inline HWND AwaitFocus(const TakeMessage& take) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsWindowEnabled(GetAncestor(focus, GA_ROOT))) return focus;
        if (std::chrono::steady_clock::now() >= until) return nullptr;
        Pump(take);
        Sleep(10);
    }
}

// A key pressed and let go on the control that has the focus.
inline void PressKey(const TakeMessage& take, WPARAM key) {
    HWND focus = AwaitFocus(take);
    if (focus == nullptr) {
        ADD_FAILURE() << "no enabled window has the focus for the key";
        return;
    }
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    Pump(take);
}

inline std::string TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return Narrow(text);
}

inline std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return Narrow(name);
}

// A list's rows as it shows them, cells joined by "|".
inline std::vector<std::string> Rows(HWND list) {
    std::vector<std::string> rows;
    const int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row) {
        std::string line;
        for (int column = 0; column < 4; ++column) {
            wchar_t cell[512] = {};
            ListView_GetItemText(list, row, column, cell, static_cast<int>(std::size(cell)));
            line += (column ? "|" : "") + Narrow(cell);
        }
        rows.push_back(line);
    }
    return rows;
}

inline int SelectedRow(HWND list) { return ListView_GetNextItem(list, -1, LVNI_SELECTED); }

// Selects `row` as a click on it would.
inline void SelectRow(const TakeMessage& take, HWND list, int row) {
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump(take);
}

inline std::string HeaderOf(HWND list, int column) {
    wchar_t text[128] = {};
    LVCOLUMNW asked{};
    asked.mask = LVCF_TEXT;
    asked.pszText = text;
    asked.cchTextMax = static_cast<int>(std::size(text));
    ListView_GetColumn(list, column, &asked);
    return Narrow(text);
}

// A control's rectangle in its dialog's client pixels.
inline RECT RectInDialog(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A rectangle in dialog units made pixels as Windows lays a dialog's template out: the
// position and the size each converted on its own.
inline RECT DialogRect(HWND dialog, int x, int y, int width, int height) {
    RECT units{x, y, width, height};
    MapDialogRect(dialog, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

// Answers the modal dialogs that show while it lives, each from inside its own loop: a dialog
// expected by its title gets its answer once it is visible; one nobody expected fails the test
// and is closed.
class ModalAnswers {
public:
    using Answer = std::function<void(HWND dialog)>;

    // `main` is the window the dialogs show on top of (not itself answered).
    explicit ModalAnswers(HWND main) : main_(main) {
        instance_ = this;
        timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &Tick);
    }
    ~ModalAnswers() {
        KillTimer(nullptr, timer_);
        instance_ = nullptr;
        EXPECT_TRUE(expected_.empty())
            << "a dialog expected did not show: " << expected_.front().title;
    }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    void Expect(std::string title, Answer answer) {
        expected_.push_back({std::move(title), std::move(answer)});
    }
    // The titles of the dialogs that showed, in order.
    const std::vector<std::string>& shown() const { return shown_; }

    // Presses a button of a dialog as a click would.
    static void Press(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

private:
    struct Expected {
        std::string title;
        Answer answer;
    };

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (instance_ != nullptr) instance_->Look();
    }
    // A modal dialog on top of the main window: not the main window, nor its progress window,
    // which is no dialog of the user's to answer.
    static BOOL CALLBACK Visit(HWND window, LPARAM found) {
        if (window != instance_->main_ && IsWindowVisible(window) && IsWindowEnabled(window) &&
            ClassOf(window) == "#32770" && GetDlgItem(window, IDC_PROGRESS_BAR) == nullptr &&
            GetPropW(window, kAnswered) == nullptr) {
            *ui::win32::FromMessageValue<HWND*>(found) = window;
        }
        return TRUE;
    }
    void Look() {
        // An answer that did not end its dialog would leave the test waiting for good: after a
        // while the dialog is ended, and the test fails.
        for (auto& [answered, at] : answered_) {
            if (answered != nullptr && IsWindow(answered) &&
                std::chrono::steady_clock::now() - at > std::chrono::seconds(20)) {
                ADD_FAILURE() << "a dialog answered did not close: " << TextOf(answered);
                EndDialog(answered, IDCANCEL);
                answered = nullptr;
            }
        }
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &Visit, reinterpret_cast<LPARAM>(&dialog));
        if (dialog == nullptr) return;
        SetPropW(dialog, kAnswered, dialog);
        answered_.emplace_back(dialog, std::chrono::steady_clock::now());
        const std::string title = TextOf(dialog);
        shown_.push_back(title);
        if (expected_.empty() || expected_.front().title != title) {
            ADD_FAILURE() << "a dialog nobody expected: " << title;
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        const Answer answer = std::move(expected_.front().answer);
        expected_.erase(expected_.begin());
        answer(dialog);
    }

    static constexpr wchar_t kAnswered[] = L"arcavex-answered";
    inline static ModalAnswers* instance_ = nullptr;
    HWND main_;
    UINT_PTR timer_ = 0;
    std::vector<Expected> expected_;
    std::vector<std::string> shown_;
    std::vector<std::pair<HWND, std::chrono::steady_clock::time_point>> answered_;
};

}  // namespace win32_testing
