#include "startup/program_main.h"

#include "backup/backup.h"
#include "catalogue/tables.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/ini_manager.h"
#include "platform/path.h"

namespace startup {

int ProgramMain(const StartupOptions& options) {
    platform::StandardErrorSink standard_error;
    platform::ErrorManager errors(options.sink ? *options.sink : standard_error, "ABCError.Log",
                                  options.end_program);
    platform::IniManager ini(platform::PathResolver().Resolve(".\\ARCAVEX.INI"));
    catalogue::Catalogue catalogue(errors, options.settings);

    const bool unattended =
        platform::CommandLineHasSwitch(options.command_line, options.program_file, "/BACKUP");
    if (unattended) {
        const std::unique_ptr<platform::FileSystem> file_system = platform::NewRealFileSystem();
        backup::RunUnattendedBackup(catalogue, *file_system);
        errors.SetSilent(true);
        errors.SetLogging(true);
    }
    // The interactive mode has no window yet: it ends at once.

    ini.Close();
    return 0;
}

}  // namespace startup
