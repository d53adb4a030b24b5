// The window's module: the Qt face and the window logic, whose entry ArcavexRunWindow
// (ui/qt/run_window.h) start-up looks up once the module is loaded.
#include "ui/qt/run_window.h"
