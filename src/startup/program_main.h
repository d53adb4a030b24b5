// The program's entry: prepares the error manager, the INI file and the catalogue's table
// managers, chooses the run mode from the command line, runs it, and shuts down in order.
//
//   /BACKUP anywhere on the command line   one unattended backup pass, then the program ends;
//                                          messages after the pass go to "ABCError.Log" only
//   otherwise                              the main window, until it closes
//
// Everything is relative to the working folder, which start-up does not change.
#pragma once

#include <string>

#include "catalogue/table_manager.h"
#include "platform/error_manager.h"

namespace startup {

struct StartupOptions {
    std::string command_line;  // as the system reports it (platform::ProcessCommandLine)
    std::string program_file;  // the running program's file (platform::ProgramFile)
    platform::MessageSink* sink = nullptr;  // where messages are shown
    catalogue::ManagerSettings settings;
    platform::ErrorManager::EndProgram end_program;  // empty: end the process
};

// Runs the program once; returns its exit status (a fatal message ends it with a nonzero one
// before this returns).
int ProgramMain(const StartupOptions& options);

}  // namespace startup
