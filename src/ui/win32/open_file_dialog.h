// The system's file-open dialog (GetOpenFileNameW, Explorer style) for several existing files
// at once, in the system's own language. It leaves the process's current folder as it was.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/window_texts.h"

namespace ui::win32 {

// Runs the dialog on top of `owner`, starting in `folder` (native), its one mask listed under
// its description: the full native paths of the chosen files, in the order the dialog gives
// them; none when it is cancelled or fails.
std::vector<std::string> ChooseFilesToOpen(HWND owner, const FileDialogTexts& texts,
                                           const std::string& folder);

}  // namespace ui::win32
