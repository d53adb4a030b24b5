#include "startup/program_main.h"

#include <iostream>
#include <string>

#include "backup/backup.h"
#include "platform/command_line.h"
#include "startup/lock_wait.h"
#include "startup/pass_report.h"
#include "startup/watch_mode.h"

namespace startup {
namespace {

// An INI file too large or unreadable is left as it is; the user is told why, once.
void TellOfUnusableIni(Session& session) {
    const platform::Status& usable = session.ini.usable();
    if (usable.ok()) return;
    session.errors.Throw(platform::MessageId::kIniFileUnusable,
                         {{"File", kIniFile}, {"ErrorText", usable.message()}});
}

}  // namespace

int ProgramMain(const StartupOptions& options) {
    platform::StandardErrorSink standard_error;
    Session session(options.sink ? *options.sink : standard_error, options.settings,
                    options.end_program);

    int status = 0;
    if (platform::CommandLineHasSwitch(options.command_line, options.program_file, "/BACKUP")) {
        // A scheduled pass never waits for a person: its messages are written, not shown, and
        // also kept in the log, as schedulers often drop standard error.
        session.errors.SetLogging(true);
        TellOfUnusableIni(session);
        std::ostream& report = options.report ? *options.report : std::cerr;
        const backup::PassResult result = backup::RunUnattendedBackup(
            session.catalogue, *session.files,
            WaitReporting(report, session.errors, UnattendedLockWait(session.ini.file())));
        session.errors.SetSilent(true);
        status = ReportPass(result, report, session.errors);
    } else if (platform::CommandLineHasSwitch(options.command_line, options.program_file,
                                              "/WATCH")) {
        // Resident, and as unattended as a scheduled pass.
        session.errors.SetLogging(true);
        TellOfUnusableIni(session);
        status = RunWatch(session, options.report ? *options.report : std::cerr);
        session.errors.SetSilent(true);
    } else if (options.run_window) {
        TellOfUnusableIni(session);
        status = options.run_window(session);
    }

    session.ini.Close();
    return status;
}

}  // namespace startup
