// The interactive run: the only place that creates the QApplication. It shows the error
// manager's messages as message boxes, speaks Spanish in Qt's own dialogs too (Qt's
// translation "qtbase_es" when it is installed, and Spanish dates), and runs the main window
// until it closes. Without a display it writes one line on standard error and returns
// kNoDisplayStatus at once (ui/no_display.h).
#pragma once

#include "ui/window_context.h"

namespace ui {

int RunWindow(WindowContext& context, int argc, char** argv);

}  // namespace ui
