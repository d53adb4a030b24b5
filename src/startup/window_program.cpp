// The interactive run of the Linux program: it becomes the window's program, which lies beside
// it and starts the same way (the same arguments, environment, working folder and process).
#include <iostream>

#include "platform/command_line.h"
#include "platform/path.h"
#include "platform/program_start.h"
#include "startup/interactive_run.h"

namespace startup {

int RunInteractive(StartupOptions& options, int argc, char** argv) {
    const std::string window = platform::JoinNativePath(
        platform::SplitNativePath(options.program_file).first, "arcavex-window");
    const platform::Status became = platform::BecomeProgram(window, argc > 0 ? argv[0] : window,
                                                            platform::ProgramArguments(argc, argv));
    std::cerr << "arcavex: the window cannot start: " << became.message() << "\n";
    return kWindowCannotStartExitStatus;
}

}  // namespace startup
