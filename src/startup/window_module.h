// The interactive run. On Linux the window comes from its module "arcavex-window", which lies
// beside the program and is loaded only for it, so that a scheduled /BACKUP never loads Qt; the
// Windows build has its window (the Win32 face) linked in.
#pragma once

#include "startup/session.h"

namespace startup {

inline constexpr int kWindowCannotStartExitStatus = 2;

// Loads the module (on Windows: takes the linked face) and runs the main window until it
// closes; when the module cannot be loaded, or there is no display, says why on standard error
// and returns kWindowCannotStartExitStatus. A build made without the window
// (ARCAVEX_BUILD_WINDOW off) says that it has none, and returns the same.
int RunWindowFromModule(Session& session, const std::string& program_file, int argc, char** argv);

}  // namespace startup
