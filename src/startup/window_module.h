// The interactive run from the window's module "arcavex-window", which lies beside the
// program and is loaded only for it: a scheduled /BACKUP never loads Qt.
#pragma once

#include "startup/session.h"

namespace startup {

inline constexpr int kWindowCannotStartExitStatus = 2;

// Loads the module and runs the main window until it closes; when the module cannot be
// loaded, says why on standard error and returns kWindowCannotStartExitStatus. A build made
// without the window (ARCAVEX_BUILD_WINDOW off) says that it has none, and returns the same.
int RunWindowFromModule(Session& session, const std::string& program_file, int argc, char** argv);

}  // namespace startup
