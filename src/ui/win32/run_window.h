// The interactive run on Windows: the error manager's messages shown as message boxes, and the
// main window run until it closes. Without a display (wine with no X server) it writes one line
// on standard error and returns kNoDisplayStatus at once (ui/no_display.h).
#pragma once

#include "ui/window_context.h"

namespace ui::win32 {

int RunWindow(WindowContext& context);

}  // namespace ui::win32
