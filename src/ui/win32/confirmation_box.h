// The confirmations "confirmar" and "confirma_2" from their dialog templates, run modally on
// top of the main window. "No-Cancelar" has the focus and is what Enter presses; the
// yes-button is the only way to a yes: Escape and the close button answer no.
#pragma once

#include <windows.h>

#include "ui/window_texts.h"

namespace ui::win32 {

ConfirmationAnswer RunConfirmation(HWND owner, const ConfirmationDialog& dialog);

}  // namespace ui::win32
