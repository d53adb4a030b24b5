// arcavex: keeps version-stamped copies of chosen files in .\BACKUPS\ and restores them.
#include "platform/command_line.h"
#include "platform/error_manager.h"
#include "startup/program_main.h"
#include "startup/window_module.h"

int main(int argc, char** argv) {
    platform::StandardErrorSink sink;
    startup::StartupOptions options;
    options.command_line = platform::ProcessCommandLine(argc, argv);
    options.program_file = platform::ProgramFile();
    options.sink = &sink;
    options.run_window = [&](startup::Session& session) {
        return startup::RunWindowFromModule(session, options.program_file, argc, argv);
    };
    return startup::ProgramMain(options);
}
