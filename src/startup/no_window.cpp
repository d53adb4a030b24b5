// The interactive run of a build made without the window: it says so in one line and ends;
// only the unattended runs work in such a build.
#include <iostream>

#include "startup/interactive_run.h"

namespace startup {

int RunInteractive(StartupOptions&, int, char**) {
    std::cerr << "arcavex: this build has no window; \"arcavex /BACKUP\" runs the unattended "
                 "backup pass\n";
    return kWindowCannotStartExitStatus;
}

}  // namespace startup
