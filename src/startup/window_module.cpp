/*
 * Hands the interactive run to a shared library: loads it from beside the program, looks its entry
 * up by name and calls it with the session's parts gathered in a context.
 */
#include "startup/window_module.h"

#include <iostream>

#include "platform/shared_library.h"
#include "ui/window_context.h"

namespace startup {
namespace {

using RunWindow = int (*)(ui::WindowContext*, int, char**);

}  // namespace

int RunWindowFromModule(Session& session, const std::string& program_file, int argc, char** argv) {
    auto module = platform::SharedLibrary::Load(
        platform::SharedLibrary::BesideProgram(program_file, "arcavex-window"));
    if (!module.ok()) {
        std::cerr << "arcavex: the window cannot start: " << module.status().message() << "\n";
        return kWindowCannotStartExitStatus;
    }
    // The cast checks nothing, so RunWindow must change together with the function the module
    // exports.
    const auto run = reinterpret_cast<RunWindow>(module.value()->Function("ArcavexRunWindow"));
    if (run == nullptr) {
        std::cerr << "arcavex: the window cannot start: its module has no entry\n";
        return kWindowCannotStartExitStatus;
    }
    ui::WindowContext context{session.errors, session.ini.file(), session.catalogue, *session.files,
                              session.working_folder};
    // module and context are locals that outlive this call.
    return run(&context, argc, argv);
}

}  // namespace startup
