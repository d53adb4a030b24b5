// The interactive run of the Windows build, whose window (the Win32 face) is linked into the
// program: there is no module to load.
#include "startup/window_module.h"
#include "ui/win32/run_window.h"

namespace startup {

int RunWindowFromModule(Session& session, const std::string&, int, char**) {
    ui::WindowContext context{session.errors, session.ini.file(), session.catalogue, *session.files,
                              session.working_folder};
    return ui::win32::RunWindow(context);
}

}  // namespace startup
