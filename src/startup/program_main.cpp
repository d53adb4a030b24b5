#include "startup/program_main.h"

#include <iostream>

#include "backup/backup.h"
#include "platform/command_line.h"

namespace startup {
namespace {

void ReportWaiting(std::ostream& report) {
    report << "arcavex: waiting for another arcavex operation on the backup folder to end\n"
           << std::flush;
}

// One line per file the pass has to say something about; the exit status that follows.
int ReportPass(const backup::PassResult& result, std::ostream& report) {
    for (const backup::PassStop& stop : result.unfinished) {
        report << "arcavex: pass incomplete: " << stop.reason << "\n";
    }
    for (const backup::FileNotice& file : result.not_stored) {
        report << "arcavex: not stored: " << file.path << ": " << file.reason << "\n";
    }
    for (const backup::FileNotice& file : result.not_durable) {
        report << "arcavex: stored, durability unknown: " << file.path << ": " << file.reason
               << "\n";
    }
    report << std::flush;
    return result.AllStored() ? 0 : kFilesNotStoredExitStatus;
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
        std::ostream& report = options.report ? *options.report : std::cerr;
        // A wait is reported at every try of the lock; the report says it once.
        bool said_waiting = false;
        const backup::PassResult result = backup::RunUnattendedBackup(
            session.catalogue, *session.files, [&](const backup::Progress& progress) {
                if (progress.waiting_for_lock && !said_waiting) {
                    said_waiting = true;
                    ReportWaiting(report);
                }
            });
        session.errors.SetSilent(true);
        status = ReportPass(result, report);
    } else if (options.run_window) {
        status = options.run_window(session);
    }

    session.ini.Close();
    return status;
}

}  // namespace startup
