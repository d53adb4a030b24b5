// Starting another program (a comparison program) without a shell: the program and each
// argument reach it exactly as given, whatever blanks, quotes, ";" or non-ASCII letters they
// hold, because nothing ever reads them as a command. The started program runs beside this
// one; nobody waits for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

// Starts `program` (a native path, or a bare name looked up as FindProgram does) with
// `arguments`. POSIX: posix_spawn with the argument vector; Windows: CreateProcessW with a
// command line quoted so that the program's own splitting gives back exactly `arguments`.
Status StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Replaces this process by the program at the native path `program`, given the name `called`
// (its argv[0]: what the user started, which the window's desktop name follows) and
// `arguments`, its environment, open files and process id kept; returns only when that cannot
// be done, with the system's reason. POSIX only (execv): the Windows build never hands its run
// to another program.
Status BecomeProgram(const std::string& program, const std::string& called,
                     const std::vector<std::string>& arguments);

// The native path of the program `name` found along PATH (on Windows with ".exe" added when
// the name has no extension); none when it is not there.
std::optional<std::string> FindProgram(std::string_view name);

// The Windows command line that CommandLineToArgvW and the C runtime split back into exactly
// `program` and `arguments`: each one quoted, inner quotes escaped, backslashes before a quote
// doubled. The program's own name is quoted without escapes (its splitting takes no escapes).
std::string WindowsCommandLine(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace platform
