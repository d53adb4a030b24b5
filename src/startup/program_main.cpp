#include "startup/program_main.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "backup/backup.h"
#include "platform/command_line.h"
#include "startup/lock_wait.h"
#include "startup/pass_report.h"

namespace startup {
namespace {

// An INI file too large or unreadable is left as it is; the user is told why, once.
void TellOfUnusableIni(Session& session) {
    const platform::Status& usable = session.ini.usable();
    if (usable.ok()) return;
    session.errors.Throw(platform::MessageId::kIniFileUnusable,
                         {{"File", kIniFile}, {"ErrorText", usable.message()}});
}

std::string WaitingLine(std::string_view holder) {
    std::string line = "arcavex: waiting for another arcavex operation on the backup folder to end";
    if (!holder.empty()) line.append(" (held by ").append(holder).append(")");
    return line;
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
        // A wait is reported at every try of the lock; the report says it once. A holder that
        // hangs must not keep every later scheduled pass waiting: the wait has a limit.
        const std::chrono::minutes most = UnattendedLockWait(session.ini.file());
        std::optional<std::chrono::steady_clock::time_point> waiting_since;
        const backup::PassResult result = backup::RunUnattendedBackup(
            session.catalogue, *session.files, [&](const backup::Progress& progress) {
                if (!progress.waiting_for_lock) return;
                const auto now = std::chrono::steady_clock::now();
                if (!waiting_since) {
                    waiting_since = now;
                    SayInReport(report, session.errors, WaitingLine(progress.lock_holder));
                }
                if (now - *waiting_since >= most) progress.StopWaiting();
            });
        session.errors.SetSilent(true);
        status = ReportPass(result, report, session.errors);
    } else if (options.run_window) {
        TellOfUnusableIni(session);
        status = options.run_window(session);
    }

    session.ini.Close();
    return status;
}

}  // namespace startup
