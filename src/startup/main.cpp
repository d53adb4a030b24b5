// arcavex: keeps version-stamped copies of chosen files in .\BACKUPS\ and restores them.
#include "platform/command_line.h"
#include "platform/error_manager.h"
#include "startup/interactive_run.h"
#include "startup/program_main.h"

int main(int argc, char** argv) {
    platform::StandardErrorSink sink;
    startup::StartupOptions options;
    options.command_line = platform::ProcessCommandLine(argc, argv);
    options.program_file = platform::ProgramFile();
    options.sink = &sink;
    if (startup::RunsUnattended(options)) return startup::ProgramMain(options);
    return startup::RunInteractive(options, argc, argv);
}
