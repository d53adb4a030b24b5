// What an unattended pass says as it runs and when it ends, on standard error (or the stream
// start-up is given) and in "ABCError.Log": one line per report, its control characters
// escaped (platform::EscapeControlCharacters), and the exit status that follows from it.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "backup/backup.h"
#include "platform/error_manager.h"

namespace startup {

// The exit status of a pass that left changed files unstored, or could not say that they are
// safe (README, "Exit statuses").
inline constexpr int kFilesNotStoredExitStatus = 3;

// Writes `line` escaped, as one line, to `report` and to the log when the error manager logs.
void SayInReport(std::ostream& report, const platform::ErrorManager& errors,
                 const std::string& line);

// A line for each reason the pass did not run or did not examine every file ("pass
// incomplete"), each file not stored and each file stored with its durability unknown, in that
// order; returns 0 when the pass stored everything, kFilesNotStoredExitStatus otherwise.
int ReportPass(const backup::PassResult& result, std::ostream& report,
               const platform::ErrorManager& errors);

// The progress callback of one unattended pass: while the backup folder's lock is held it says
// once that it waits, and who holds it, as soon as the lock file names the holder (a holder
// names itself once it has held the lock for a moment, platform::kHolderWordsDelay; one that
// never does is left unnamed after that); it gives the wait up after `most`, or as soon as
// `stop` (when given) answers true.
backup::ProgressCallback WaitReporting(std::ostream& report, const platform::ErrorManager& errors,
                                       std::chrono::minutes most, std::function<bool()> stop = {});

}  // namespace startup
