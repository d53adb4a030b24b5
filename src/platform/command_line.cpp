/*
 * Cuts a command line into parameters in one forward pass, then looks for a switch among them.
 * CommandLineHasSwitch sets aside a first parameter that names the running program and compares
 * the others whole, in upper case.
 */
#include "platform/command_line.h"

#include "platform/command_line_internal.h"
#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Empty components are dropped, so "/opt//app" and "opt/app/" both give OPT and APP.
std::vector<std::string> Components(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (IsSeparator(c)) {
            if (!part.empty()) parts.push_back(UpperCase(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(UpperCase(part));
    return parts;
}

bool NamesProgramFile(std::string first, std::string_view program_file) {
    const std::size_t last_separator = LastSeparator(first);
    const std::size_t dot = first.rfind('.');
    // A dot before the last separator belongs to a folder: "v1.2/app" still gets the extension.
    if (dot == std::string::npos || (last_separator != std::string::npos && dot < last_separator)) {
        first += kExecutableExtension;
    }
    return Components(first) == Components(program_file);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> parameters;
    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    while (pos < line.size()) {
        std::string parameter;
        bool quoting = false;
        while (pos < line.size()) {
            const char c = line[pos];
            if (c == '"') {
                // Tested before the toggle, inside quotes and outside, so that "a""b" in quotes
                // keeps one quote character between a and b.
                if (pos + 1 < line.size() && line[pos + 1] == '"') {
                    parameter += '"';
                    pos += 2;
                } else {
                    // Without a closing quote the parameter runs to the end of the line.
                    quoting = !quoting;
                    ++pos;
                }
                continue;
            }
            if (!quoting && (IsBlank(c) || c == ',')) break;
            parameter += c;
            ++pos;
        }
        parameters.push_back(std::move(parameter));
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        // Only one comma is taken, so "a,,b" gives "a", an empty parameter and "b", while "a,"
        // gives "a" alone.
        if (pos < line.size() && line[pos] == ',') {
            ++pos;
            while (pos < line.size() && IsBlank(line[pos])) ++pos;
        }
    }
    return parameters;
}

bool CommandLineHasSwitch(std::string_view command_line, std::string_view program_file,
                          std::string_view switch_text) {
    const std::vector<std::string> parameters = SplitCommandLine(command_line);
    const std::string wanted = UpperCase(switch_text);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // Only the first parameter can be the program, so a line that starts with the switch
        // itself still matches.
        if (i == 0 && NamesProgramFile(parameters[0], program_file)) continue;
        if (UpperCase(parameters[i]) == wanted) return true;
    }
    return false;
}

}  // namespace platform
