/*
 * Runs four modal windows, each inside one blocking call that returns the user's answer as a plain
 * value. The question and the comparison go to their dialog procedures by address, as the creation
 * parameter, and are read once while the dialog is set up. This needs no copy, because the
 * caller's object outlives the modal call. The menu and the save dialog are the system's own, so
 * their code only prepares the input and translates the result.
 */
#include "ui/win32/version_dialogs.h"

#include <commdlg.h>

#include "platform/wide_win.h"
#include "ui/win32/message_values.h"
#include "ui/win32/resource_ids.h"

namespace ui::win32 {
namespace {

using platform::internal::Narrow;
using platform::internal::Widen;

// A save dialog's path, as long as the system lets one be typed.
constexpr DWORD kPathCharacters = 32768;

// An edit control breaks lines at "\r\n" only.
std::wstring WithReturns(const std::string& text) {
    std::wstring lines;
    for (const wchar_t c : Widen(text)) {
        // The return goes in ahead of the newline, so "a\nb" becomes "a\r\nb".
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    return lines;
}

// Returning TRUE tells the dialog manager that the message was handled, FALSE leaves it to the
// default handling. The yes-button alone ends the dialog with IDYES; Escape and a close request
// count as a no.
INT_PTR CALLBACK QuestionProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto& question = *FromMessageValue<const Question*>(lparam);
            SetWindowTextW(window, Widen(question.title).c_str());
            SetDlgItemTextW(window, IDC_QUESTION_TEXT, Widen(question.text).c_str());
            SetDlgItemTextW(window, IDC_CONFIRM_YES, Widen(question.yes_text).c_str());
            SetDlgItemTextW(window, IDC_CONFIRM_NO, Widen(question.no_text).c_str());
            if (question.warning) MessageBeep(MB_ICONWARNING);
            return TRUE;  // the focus to the first control, the no-button
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDC_CONFIRM_YES: EndDialog(window, IDYES); return TRUE;
                case IDC_CONFIRM_NO:
                case IDOK:  // Enter on the focused no-button
                case IDCANCEL: EndDialog(window, IDNO); return TRUE;
                default: return FALSE;
            }
        case WM_CLOSE: EndDialog(window, IDNO); return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK ComparisonProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto& comparison = *FromMessageValue<const ComparisonTexts*>(lparam);
            SetWindowTextW(window, Widen(comparison.title).c_str());
            // The fixed font is a stock object of the system's, so nothing has to delete it when
            // the window closes.
            HWND text = GetDlgItem(window, IDC_COMPARISON_TEXT);
            // The lines' marks stand in one column only in a fixed-width font.
            SendMessageW(text, WM_SETFONT,
                         reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
            SendMessageW(text, EM_SETLIMITTEXT, 0, 0);  // no limit but memory's
            SetWindowTextW(text, WithReturns(comparison.text).c_str());
            return TRUE;
        }
        case WM_COMMAND:
            // Enter and Escape both just close the window, as there is nothing to answer.
            if (LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDOK) {
                EndDialog(window, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE: EndDialog(window, IDCANCEL); return TRUE;
        default: return FALSE;
    }
}

}  // namespace

// With three entries the ids are 1 to 3; choosing the second makes TrackPopupMenu give 2, which is
// returned as index 1.
std::optional<std::size_t> RunMenu(HWND owner, POINT screen,
                                   const std::vector<const char*>& entries) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return std::nullopt;
    // Item ids start at 1: TrackPopupMenu gives 0 for a dismissed menu.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        AppendMenuW(menu, MF_STRING, i + 1, Widen(entries[i]).c_str());
    }
    // TPM_RETURNCMD makes the call return the chosen id instead of sending the owner a WM_COMMAND,
    // so the BOOL holds a number here, not a yes or no.
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                       screen.x, screen.y, 0, owner, nullptr);
    DestroyMenu(menu);
    // This check must come before the subtraction: 0 less 1 would wrap round to a huge index.
    if (chosen <= 0 || static_cast<std::size_t>(chosen) > entries.size()) return std::nullopt;
    return static_cast<std::size_t>(chosen) - 1;
}

std::string RunSaveDialog(HWND owner, const SaveDialogTexts& texts) {
    const std::wstring title = Widen(texts.title);
    const std::wstring start = Widen(texts.folder);
    std::wstring buffer = Widen(texts.name);
    // The buffer serves both ways: the proposed name stands at its front, padded with zeros, and
    // the dialog writes the chosen path over it.
    buffer.resize(kPathCharacters, L'\0');
    // "Todos los archivos": the name proposed keeps its own extension.
    const wchar_t filter[] = L"Todos los archivos\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // The literal's own closing zero follows the written one and gives the double zero that ends a
    // filter list.
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = kPathCharacters;
    dialog.lpstrInitialDir = start.c_str();
    dialog.lpstrTitle = title.c_str();
    // No OFN_OVERWRITEPROMPT: the window asks itself, and says more for a watched file.
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return {};
    // Going through c_str() stops at the first zero; the whole string would carry its padding into
    // the path.
    return Narrow(buffer.c_str());
}

// DialogBoxParamW gives 0 or -1 when it can't run the dialog, so a failure also counts as a no.
bool RunQuestion(HWND owner, const Question& question) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_QUESTION), owner,
                           QuestionProcedure, reinterpret_cast<LPARAM>(&question)) == IDYES;
}

void RunComparisonWindow(HWND owner, const ComparisonTexts& comparison) {
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_COMPARISON), owner,
                    ComparisonProcedure, reinterpret_cast<LPARAM>(&comparison));
}

}  // namespace ui::win32
