// What `arcavex /VERIFY` says on standard error (or the stream start-up is given): one line per
// problem found, its control characters escaped (platform::EscapeControlCharacters), then a
// summary line, and the exit status that follows from them.
#pragma once

#include <ostream>
#include <string>

#include "backup/verify.h"
#include "platform/error_manager.h"

namespace startup {

// The exit status of a check that found a version missing, damaged or without a row, or could
// not check them all (README, "Exit statuses").
inline constexpr int kVersionProblemsExitStatus = 3;

// The line for one problem: what is wrong, the version, the watched file it is a version of,
// and why ("arcavex: damaged version: .\BACKUPS\140705-0930-VENTAS.APP (of
// C:\PROY\VENTAS.APP): its bytes are not those it was stored with (...)").
std::string ProblemLine(const backup::VersionProblem& problem);

// A line for each problem, a line for a check that did not run or did not see every row, then
// the summary; returns 0 when all is good, kVersionProblemsExitStatus otherwise.
int ReportVerify(const backup::VerifyResult& result, std::ostream& report,
                 const platform::ErrorManager& errors);

}  // namespace startup
