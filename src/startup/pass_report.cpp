#include "startup/pass_report.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/operation_lock.h"
#include "platform/text.h"

namespace startup {
namespace {

// A holder names itself within kHolderWordsDelay of taking the lock; a try or two later, one that
// has not is an operation that does not.
constexpr auto kLongestUnnamedWait = platform::kHolderWordsDelay + 2 * platform::kWaitPollInterval;

std::string WaitingLine(std::string_view holder) {
    std::string line = "arcavex: waiting for another arcavex operation on the backup folder to end";
    if (!holder.empty()) line.append(" (held by ").append(holder).append(")");
    return line;
}

}  // namespace

void SayInReport(std::ostream& report, const platform::ErrorManager& errors,
                 const std::string& line) {
    // A path with a new line or a terminal's escape sequence stays on its line.
    report << platform::EscapeControlCharacters(line) << "\n" << std::flush;
    errors.Log(line);  // which escapes it the same way
}

int ReportPass(const backup::PassResult& result, std::ostream& report,
               const platform::ErrorManager& errors) {
    for (const backup::PassStop& stop : result.unfinished) {
        SayInReport(report, errors, "arcavex: pass incomplete: " + stop.reason);
    }
    for (const backup::FileNotice& file : result.not_stored) {
        SayInReport(report, errors, "arcavex: not stored: " + file.path + ": " + file.reason);
    }
    for (const backup::FileNotice& file : result.not_durable) {
        SayInReport(report, errors,
                    "arcavex: stored, durability unknown: " + file.path + ": " + file.reason);
    }
    return result.AllStored() ? 0 : kFilesNotStoredExitStatus;
}

backup::ProgressCallback WaitReporting(std::ostream& report, const platform::ErrorManager& errors,
                                       std::chrono::minutes most, std::function<bool()> stop) {
    // A holder that hangs must not keep every later pass waiting: the wait has a limit.
    auto waiting_since = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    auto said = std::make_shared<bool>(false);
    return [&report, &errors, most, stop = std::move(stop), waiting_since,
            said](const backup::Progress& progress) {
        if (!progress.waiting_for_lock) return;
        const auto now = std::chrono::steady_clock::now();
        if (!*waiting_since) *waiting_since = now;
        const auto waited = now - **waiting_since;
        if (!*said && (!progress.lock_holder.empty() || waited >= kLongestUnnamedWait)) {
            *said = true;
            SayInReport(report, errors, WaitingLine(progress.lock_holder));
        }
        if (waited >= most || (stop && stop())) progress.StopWaiting();
    };
}

}  // namespace startup
