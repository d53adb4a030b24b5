/*
 * Widens each text, turns its bars into line breaks and shows it in one modal box.
 */
#include "ui/win32/message_box_sink.h"

#include <windows.h>

#include "platform/wide_win.h"

namespace ui::win32 {

void MessageBoxSink::Show(platform::MessageLevel level, const std::string& title,
                          const std::string& text) {
    std::wstring lines;
    for (const wchar_t c : platform::internal::Widen(text)) {
        if (c == L'|') {
            lines += L"\r\n";
        } else {
            lines += c;
        }
    }
    // Any level other than kFatal gets the warning sign, so a level added later would show as a
    // warning.
    const UINT icon = level == platform::MessageLevel::kFatal ? MB_ICONERROR : MB_ICONWARNING;
    MessageBoxW(GetActiveWindow(), lines.c_str(), platform::internal::Widen(title).c_str(),
                MB_OK | icon | MB_SETFOREGROUND);
}

}  // namespace ui::win32
