// The interactive run of the Windows build, whose window (the Win32 face) is linked into the
// program.
#include "startup/interactive_run.h"
#include "startup/session_window.h"
#include "ui/win32/run_window.h"

namespace startup {

int RunInteractive(StartupOptions& options, int, char**) {
    options.run_window = [](Session& session) {
        ui::WindowContext context = WindowContextOf(session);
        return ui::win32::RunWindow(context);
    };
    return ProgramMain(options);
}

}  // namespace startup
