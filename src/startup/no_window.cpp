// The interactive run of a build made without the window (the Windows build made here): it
// says so in one line and ends; only the unattended pass runs in such a build.
#include <iostream>

#include "startup/window_module.h"

namespace startup {

int RunWindowFromModule(Session&, const std::string&, int, char**) {
    std::cerr << "arcavex: this build has no window; \"arcavex /BACKUP\" runs the unattended "
                 "backup pass\n";
    return kWindowCannotStartExitStatus;
}

}  // namespace startup
