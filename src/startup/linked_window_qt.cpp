// The interactive run of "arcavex-window", the Linux program that holds the Qt face.
#include "startup/interactive_run.h"
#include "startup/session_window.h"
#include "ui/qt/run_window.h"

namespace startup {

int RunInteractive(StartupOptions& options, int argc, char** argv) {
    options.run_window = [argc, argv](Session& session) {
        ui::WindowContext context = WindowContextOf(session);
        return ui::RunWindow(context, argc, argv);
    };
    return ProgramMain(options);
}

}  // namespace startup
