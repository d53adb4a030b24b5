// The Win32 face of the lists' context menus and of what the history list's entries show: a
// menu, the system's save dialog, a yes-or-no question (IDD_QUESTION) and the program's own
// comparison window (IDD_COMPARISON). Each runs modally over `owner` and decides nothing.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/version_menu_texts.h"

namespace ui::win32 {

// A context menu of `entries` at `screen`: the index of the entry chosen, none when it was
// dismissed.
std::optional<std::size_t> RunMenu(HWND owner, POINT screen,
                                   const std::vector<const char*>& entries);

// GetSaveFileNameW in the folder with the name proposed; it asks nothing about an existing
// file. Empty when cancelled.
std::string RunSaveDialog(HWND owner, const SaveDialogTexts& texts);

// True only for the yes-button.
bool RunQuestion(HWND owner, const Question& question);

void RunComparisonWindow(HWND owner, const ComparisonTexts& comparison);

}  // namespace ui::win32
