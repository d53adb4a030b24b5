// The arcavex-tps command: lists the tables of a legacy TopSpeed file or writes one table's
// rows as CSV, for people checking what an older installation left behind.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tps_tool {

// Exit statuses of the command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the file cannot be read, or the table is not there
inline constexpr int kExitUsage = 2;    // the command line is wrong

// Runs the command with `args` (the words after the program name). Results go to `out`,
// messages to `err`; returns the exit status.
int RunTpsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tps_tool
