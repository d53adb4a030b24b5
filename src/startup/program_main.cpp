#include "startup/program_main.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "backup/backup.h"
#include "backup/verify.h"
#include "platform/command_line.h"
#include "platform/standard_output.h"
#include "startup/lock_wait.h"
#include "startup/pass_report.h"
#include "startup/verify_report.h"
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

// A line on a terminal that shows how far a check that runs for more than a second is, redrawn
// a few times a second and cleared at the end; nothing where standard error is no terminal.
class CheckProgressLine {
public:
    explicit CheckProgressLine(std::ostream& report)
        : report_(report),
          last_(std::chrono::steady_clock::now() + std::chrono::milliseconds(800)) {}
    ~CheckProgressLine() {
        if (shown_) report_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
    }
    CheckProgressLine(const CheckProgressLine&) = delete;
    CheckProgressLine& operator=(const CheckProgressLine&) = delete;

    void Show(const backup::Progress& progress) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        shown_ = true;
        const std::string line =
            "arcavex: checking versions: " + std::to_string(progress.files_done) + " of " +
            std::to_string(progress.files_to_examine) + " history rows";
        width_ = std::max(width_, line.size());
        report_ << "\r" << line << std::flush;
    }

private:
    std::ostream& report_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

int RunCheck(Session& session, std::ostream& report, bool on_terminal) {
    const backup::ProgressCallback wait =
        WaitReporting(report, session.errors, UnattendedLockWait(session.ini.file()));
    std::optional<CheckProgressLine> line;
    if (on_terminal) line.emplace(report);
    const backup::VerifyResult result = backup::VerifyBackupFolder(
        session.catalogue, *session.files, [&](const backup::Progress& progress) {
            wait(progress);
            if (!progress.waiting_for_lock && line) line->Show(progress);
        });
    line.reset();
    return ReportVerify(result, report, session.errors);
}

enum class RunMode { kBackup, kWatch, kVerify, kWindow };

RunMode RunModeOf(const StartupOptions& options) {
    const auto has = [&options](const char* name) {
        return platform::CommandLineHasSwitch(options.command_line, options.program_file, name);
    };
    if (has("/BACKUP")) return RunMode::kBackup;
    if (has("/WATCH")) return RunMode::kWatch;
    if (has("/VERIFY")) return RunMode::kVerify;
    return RunMode::kWindow;
}

}  // namespace

bool RunsUnattended(const StartupOptions& options) {
    return RunModeOf(options) != RunMode::kWindow;
}

int ProgramMain(const StartupOptions& options) {
    platform::StandardErrorSink standard_error;
    Session session(options.sink ? *options.sink : standard_error, options.settings,
                    options.end_program);

    int status = 0;
    const RunMode mode = RunModeOf(options);
    if (mode == RunMode::kWindow) {
        if (options.run_window) {
            TellOfUnusableIni(session);
            status = options.run_window(session);
        }
    } else {
        // Unattended: a run that never waits for a person writes its messages, not shows them,
        // and also keeps them in the log, as schedulers often drop standard error.
        session.errors.SetLogging(true);
        TellOfUnusableIni(session);
        std::ostream& report = options.report ? *options.report : std::cerr;
        if (mode == RunMode::kBackup) {
            const backup::PassResult result = backup::RunUnattendedBackup(
                session.catalogue, *session.files,
                WaitReporting(report, session.errors, UnattendedLockWait(session.ini.file())));
            session.errors.SetSilent(true);
            status = ReportPass(result, report, session.errors);
        } else if (mode == RunMode::kWatch) {
            status = RunWatch(session, report);  // resident
        } else {
            status = RunCheck(session, report,
                              options.report == nullptr && platform::StandardErrorIsTerminal());
            session.errors.SetSilent(true);
        }
    }

    session.ini.Close();
    return status;
}

}  // namespace startup
