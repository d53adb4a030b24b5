#include "ui/win32/message_box_sink.h"

#include <windows.h>

#include "ui/win32/message_box.h"

namespace ui::win32 {

void MessageBoxSink::Show(platform::MessageLevel level, const std::string& title,
                          const std::string& text) {
    std::string lines;
    for (const char c : text) {
        if (c == '|') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    const UINT icon = level == platform::MessageLevel::kFatal ? MB_ICONERROR : MB_ICONWARNING;
    ShowMessageBox(GetActiveWindow(), title, lines, icon);
}

}  // namespace ui::win32
