// The program's entry: prepares the session (error manager, INI file, the catalogue's table
// managers, the working folder), chooses the run mode from the command line, runs it, and
// shuts down in order.
//
//   /BACKUP anywhere on the command line   one unattended backup pass, then the program ends;
//                                          its messages go to the sink (standard error) and
//                                          to "ABCError.Log", and no window is ever shown
//   /VERIFY (without /BACKUP)              the check of the backup folder against the
//                                          catalogue (backup/verify.h), reported on the sink's
//                                          stream a line per problem, then the program ends
//   /WATCH                                 the resident mode (startup/watch_mode.h) until it
//                                          is stopped; messages as for /BACKUP
//   otherwise                              the main window, until it closes
//
// Everything is relative to the working folder, which start-up does not change.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "catalogue/table_manager.h"
#include "platform/error_manager.h"
#include "startup/pass_report.h"  // kFilesNotStoredExitStatus
#include "startup/session.h"
#include "startup/verify_report.h"  // kVersionProblemsExitStatus

namespace startup {

struct StartupOptions {
    std::string command_line;  // as the system reports it (platform::ProcessCommandLine)
    std::string program_file;  // the running program's file (platform::ProgramFile)
    platform::MessageSink* sink = nullptr;  // where messages are shown without a window
    catalogue::ManagerSettings settings;
    platform::ErrorManager::EndProgram end_program;  // empty: end the process
    // Runs the main window until it closes and returns the exit status (a program that holds
    // a face sets it: startup/interactive_run.h).
    std::function<int(Session& session)> run_window;
    // Where the unattended pass says that it waits for another operation and lists the files
    // it did not store, a line each; standard error when none.
    std::ostream* report = nullptr;
};

// Whether the command line asks for an unattended run (/BACKUP, /WATCH or /VERIFY), which
// never shows the window.
bool RunsUnattended(const StartupOptions& options);

// Runs the program once; returns its exit status: 0, platform::kFatalExitStatus (a fatal
// message ends the program before this returns), kFilesNotStoredExitStatus or the window's own
// (ui/qt/run_window.h). An unattended pass that did not store and record every changed
// watched file, or could not flush the folder after naming a version, ends with
// kFilesNotStoredExitStatus; a check that found a problem with kVersionProblemsExitStatus.
int ProgramMain(const StartupOptions& options);

}  // namespace startup
