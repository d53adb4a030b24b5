// The Win32 face of the history list's context menu and of what its entries show: the menu
// itself, the system's save dialog, a yes-or-no question (IDD_QUESTION) and the program's own
// comparison window (IDD_COMPARISON). Each runs modally over `owner` and decides nothing.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ui/version_menu_texts.h"

namespace ui::win32 {

// The menu at `screen`: the entry chosen, none when it was dismissed.
std::optional<VersionAction> RunHistoryMenu(HWND owner, POINT screen);

// GetSaveFileNameW in the folder with the name proposed; it asks nothing about an existing
// file. Empty when cancelled.
std::string RunSaveDialog(HWND owner, const SaveDialogTexts& texts);

// True only for the yes-button.
bool RunQuestion(HWND owner, const Question& question);

void RunComparisonWindow(HWND owner, const ComparisonTexts& comparison);

}  // namespace ui::win32
