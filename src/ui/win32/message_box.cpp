#include "ui/win32/message_box.h"

#include <string_view>

#include "platform/wide_win.h"
#include "ui/win32/message_values.h"
#include "ui/window_texts.h"

namespace ui::win32 {
namespace {

using platform::internal::Widen;

// Called for the windows of this thread while a box is up: the box itself is the dialog that
// is activated, and its button is named before it is first painted.
LRESULT CALLBACK NameTheButton(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        const auto window = FromMessageValue<HWND>(static_cast<LONG_PTR>(wparam));
        wchar_t type[16] = {};
        GetClassNameW(window, type, static_cast<int>(std::size(type)));
        HWND button = GetDlgItem(window, IDOK);
        if (button != nullptr && std::wstring_view(type) == L"#32770") {
            SetWindowTextW(button, Widen(kMessageButtonText).c_str());
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

void ShowMessageBox(HWND owner, const std::string& title, const std::string& text, UINT icon) {
    HHOOK hook = SetWindowsHookExW(WH_CBT, &NameTheButton, nullptr, GetCurrentThreadId());
    MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(), MB_OK | icon | MB_SETFOREGROUND);
    if (hook != nullptr) UnhookWindowsHookEx(hook);
}

}  // namespace ui::win32
