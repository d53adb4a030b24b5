// The system's file-open dialog (GetOpenFileNameW, Explorer style) for several existing files
// at once, in the system's own language. It leaves the process's current folder as it was.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ui::win32 {

struct OpenFileDialogTexts {
    std::string title;
    std::string mask_name;     // shown in the list of types, as "APLICACIONES (*.APP)"
    std::string mask_pattern;  // what it lets through, as "*.APP"
};

// Runs the dialog on top of `owner`, starting in `folder` (native): the full native paths of
// the chosen files, in the order the dialog gives them; none when it is cancelled or fails.
std::vector<std::string> ChooseFilesToOpen(HWND owner, const OpenFileDialogTexts& texts,
                                           const std::string& folder);

}  // namespace ui::win32
