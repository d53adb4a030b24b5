// The window's module: nothing but the library arcavex_ui, whose entry ArcavexRunWindow
// (ui/run_window.h) start-up looks up once the module is loaded.
#include "ui/run_window.h"
