/*
 * Turns a check's result into report lines and an exit status. ReportVerify passes each line
 * through SayInReport, which escapes it and also hands it to the log, and the summary comes last
 * even when the check stopped early.
 */
#include "startup/verify_report.h"

#include "startup/pass_report.h"

namespace startup {
namespace {

const char* What(backup::VersionProblemKind kind) {
    switch (kind) {
        case backup::VersionProblemKind::kMissing: return "missing version";
        case backup::VersionProblemKind::kNotAFile: return "version not a file";
        case backup::VersionProblemKind::kWrongSize: return "version of the wrong size";
        case backup::VersionProblemKind::kWrongContent: return "damaged version";
        case backup::VersionProblemKind::kUnreadable: return "unreadable version";
        case backup::VersionProblemKind::kWithoutRow: return "version without a history row";
    }
    return "problem";
}

// Only exactly 1 takes the singular, so a count of zero reads "0 problems".
std::string Count(std::int64_t number, const char* one, const char* many) {
    return std::to_string(number) + " " + (number == 1 ? one : many);
}

}  // namespace

std::string ProblemLine(const backup::VersionProblem& problem) {
    std::string line = std::string("arcavex: ") + What(problem.kind) + ": " + problem.version;
    if (!problem.source_path.empty()) line += " (of " + problem.source_path + ")";
    return line + ": " + problem.detail;
}

int ReportVerify(const backup::VerifyResult& result, std::ostream& report,
                 const platform::ErrorManager& errors) {
    for (const backup::VersionProblem& problem : result.problems) {
        SayInReport(report, errors, ProblemLine(problem));
    }
    // Problems found before the check stopped are already reported above; this line tells that the
    // list may be partial.
    if (!result.unfinished.ok()) {
        SayInReport(report, errors, "arcavex: check incomplete: " + result.unfinished.ToString());
    }
    std::string summary =
        "arcavex: " + Count(result.rows_checked, "history row", "history rows") + " checked, " +
        Count(static_cast<std::int64_t>(result.problems.size()), "problem", "problems") + " found";
    // Each hash clause appears only when its count is above zero: 3 rows, no problems and 1
    // recorded hash give "3 history rows checked, 0 problems found, first content hash recorded
    // for 1 version".
    if (result.hashes_recorded > 0) {
        summary += ", first content hash recorded for " +
                   Count(result.hashes_recorded, "version", "versions");
    }
    if (result.versions_without_hash > 0) {
        summary += ", " + Count(result.versions_without_hash, "version", "versions") +
                   " without a content hash to compare";
    }
    SayInReport(report, errors, summary);
    return result.AllGood() ? 0 : kVersionProblemsExitStatus;
}

}  // namespace startup
