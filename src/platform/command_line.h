// The command line as one text, split the way the runtime splits it, and the test for a
// switch such as "/BACKUP".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a command line into parameters. A parameter ends at a blank (space, tab, line feed,
// vertical tab, form feed, carriage return) or a comma; a double quote switches quoting on or
// off and is not part of the parameter; while quoting, blanks and commas belong to the
// parameter; two double quotes in a row stand for one double-quote character. Between two
// parameters stand any number of blanks and at most one comma. Leading blanks are dropped.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// True when a parameter, taken whole, equals `switch_text` ignoring letter case. The first
// parameter is left out when it names `program_file`, the running program's file (compared
// component by component, letter case ignored; the system's executable extension is added
// when it has none).
bool CommandLineHasSwitch(std::string_view command_line, std::string_view program_file,
                          std::string_view switch_text);

// The command line of this process as the system reports it: on Windows the line the program
// was started with (`argv` unused); on POSIX the program's path in double quotes followed by
// the arguments joined with single blanks, as they are.
std::string ProcessCommandLine(int argc, const char* const* argv);

// The arguments after the program's name, as UTF-8: on POSIX `argv` as the system handed it; on
// Windows split from the wide command line by the C runtime's rules (`argv` unused), since
// the runtime's own `argv` is in the ANSI code page and would garble other names.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

// The full path of the running program's file.
std::string ProgramFile();

}  // namespace platform
