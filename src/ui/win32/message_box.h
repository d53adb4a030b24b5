// A message box of the system's (MessageBoxW) with one button that reads "OK" whatever the
// system's language, so that a text asking to press OK names the button under it.
#pragma once

#include <windows.h>

#include <string>

namespace ui::win32 {

// Shows `text` under `title` (both UTF-8) with `icon` (MB_ICONWARNING, MB_ICONERROR), modal
// on top of `owner`, until its button is pressed.
void ShowMessageBox(HWND owner, const std::string& title, const std::string& text, UINT icon);

}  // namespace ui::win32
