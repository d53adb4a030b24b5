// What the Win32 face measures of a dialog: its dialog units as Windows itself lays the
// dialog out (from the dialog's font, at the dialog's resolution), and fonts of the window's
// typeface at other sizes for the same resolution.
#pragma once

#include <windows.h>

#include "ui/dialog_units.h"

namespace ui::win32 {

// The dialog's own units: MapDialogRect's base values.
DialogUnits UnitsOf(HWND dialog);

// The dialog's typeface at `points`, sized for the resolution the dialog is shown at. The
// caller deletes it (DeleteObject) once no control uses it.
HFONT NewDialogFont(HWND dialog, int points);

}  // namespace ui::win32
