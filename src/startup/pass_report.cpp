#include "startup/pass_report.h"

#include "platform/text.h"

namespace startup {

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

}  // namespace startup
