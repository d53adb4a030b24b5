/*
 * Translates between the system's pixel rectangle and a placement in dialog units, using the units
 * of the dialog itself in both directions.
 */
#include "ui/win32/window_placement.h"

#include "ui/win32/dialog_metrics.h"

namespace ui::win32 {

Placement PlacementOf(HWND dialog) {
    WINDOWPLACEMENT now{};
    now.length = sizeof now;
    GetWindowPlacement(dialog, &now);
    const DialogUnits units = UnitsOf(dialog);
    const RECT& normal = now.rcNormalPosition;
    Placement placement;
    placement.maximized = now.showCmd == SW_SHOWMAXIMIZED;
    placement.minimized = now.showCmd == SW_SHOWMINIMIZED || IsIconic(dialog);
    placement.x = units.FromPixelsX(normal.left);
    placement.y = units.FromPixelsY(normal.top);
    placement.width = units.FromPixelsX(normal.right - normal.left);
    placement.height = units.FromPixelsY(normal.bottom - normal.top);
    return placement;
}

// Starts from the present placement, so whatever the new one leaves out stays as it is. A size or
// a position counts only when both its halves are given.
int SetPlacement(HWND dialog, const Placement& placement) {
    WINDOWPLACEMENT now{};
    now.length = sizeof now;
    GetWindowPlacement(dialog, &now);
    const DialogUnits units = UnitsOf(dialog);
    RECT& normal = now.rcNormalPosition;
    if (placement.width && placement.height) {
        normal.right = normal.left + units.ToPixelsX(*placement.width);
        normal.bottom = normal.top + units.ToPixelsY(*placement.height);
    }
    if (placement.x && placement.y) {
        // Shifts the whole rectangle, so the size set above is kept: from 100 to 500, a target
        // left of 30 gives 30 to 430.
        OffsetRect(&normal, units.ToPixelsX(*placement.x) - normal.left,
                   units.ToPixelsY(*placement.y) - normal.top);
    }
    now.flags = 0;
    now.showCmd = IsWindowVisible(dialog) ? SW_SHOWNA : SW_HIDE;
    SetWindowPlacement(dialog, &now);
    // The state is only returned, for the caller to apply with ShowWindow; maximised wins if both
    // are set.
    if (placement.maximized) return SW_SHOWMAXIMIZED;
    if (placement.minimized) return SW_SHOWMINIMIZED;
    return SW_SHOWNORMAL;
}

}  // namespace ui::win32
