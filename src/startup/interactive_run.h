// The interactive run, one for each kind of build. On Linux the window is the program
// "arcavex-window" beside this one, which holds the Qt face: this program becomes it, so that a
// scheduled /BACKUP loads neither Qt nor the shared C++ library Qt needs (the program has its
// own linked in, which saves a fifth of its start). "arcavex-window" and the Windows build run
// their face linked in; a build made without the window says that it has none.
#pragma once

#include "startup/program_main.h"

namespace startup {

inline constexpr int kWindowCannotStartExitStatus = 2;

// Runs the main window until it closes and returns the exit status; when it cannot start (no
// display, or no window program beside this one), says why on standard error and returns
// kWindowCannotStartExitStatus. Called only when the command line asks for no unattended run.
int RunInteractive(StartupOptions& options, int argc, char** argv);

}  // namespace startup
