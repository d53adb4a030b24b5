#include "ui/win32/dialog_metrics.h"

#include "ui/win32/message_values.h"

namespace ui::win32 {
namespace {

// The resolution of the monitor the window is on (per-monitor where the system knows it,
// Windows 10 and later), else the system's.
int DotsPerInch(HWND window) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    static const auto get_dpi_for_window =
        reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (get_dpi_for_window != nullptr) {
        if (const UINT dpi = get_dpi_for_window(window); dpi != 0) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(window);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(window, screen);
    return dpi;
}

}  // namespace

DialogUnits UnitsOf(HWND dialog) {
    RECT base{0, 0, 4, 8};
    MapDialogRect(dialog, &base);
    return DialogUnits(base.right, base.bottom);
}

HFONT NewDialogFont(HWND dialog, int points) {
    LOGFONTW font{};
    const auto dialog_font = FromMessageValue<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    GetObjectW(dialog_font, sizeof font, &font);
    font.lfHeight = -FontPixelSize(points, DotsPerInch(dialog));
    font.lfWidth = 0;
    return CreateFontIndirectW(&font);
}

}  // namespace ui::win32
