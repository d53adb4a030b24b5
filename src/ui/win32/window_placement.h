// A dialog's placement in its own dialog units, read and set through GetWindowPlacement and
// SetWindowPlacement: the position is the one the window has when it is neither minimised nor
// maximised, so a window minimised at closing still tells where it stood.
#pragma once

#include <windows.h>

#include "ui/placement.h"

namespace ui::win32 {

Placement PlacementOf(HWND dialog);

// Moves the dialog (and sizes it, when the placement gives a size) without showing or hiding
// it; returns the show command the placement asks for (SW_SHOWNORMAL, SW_SHOWMINIMIZED or
// SW_SHOWMAXIMIZED).
int SetPlacement(HWND dialog, const Placement& placement);

}  // namespace ui::win32
