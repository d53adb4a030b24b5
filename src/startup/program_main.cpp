#include "startup/program_main.h"

#include "backup/backup.h"
#include "platform/command_line.h"

namespace startup {

int ProgramMain(const StartupOptions& options) {
    platform::StandardErrorSink standard_error;
    Session session(options.sink ? *options.sink : standard_error, options.settings,
                    options.end_program);

    int status = 0;
    if (platform::CommandLineHasSwitch(options.command_line, options.program_file, "/BACKUP")) {
        // A scheduled pass never waits for a person: its messages are written, not shown, and
        // also kept in the log, as schedulers often drop standard error.
        session.errors.SetLogging(true);
        backup::RunUnattendedBackup(session.catalogue, *session.files);
        session.errors.SetSilent(true);
    } else if (options.run_window) {
        status = options.run_window(session);
    }

    session.ini.Close();
    return status;
}

}  // namespace startup
