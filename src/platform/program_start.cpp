#include "platform/program_start.h"

namespace platform {
namespace {

// One argument as the C runtime splits it: inside quotes, 2n backslashes before a quote stand
// for n and end nothing, 2n+1 for n and a literal quote; backslashes elsewhere are literal.
void AppendQuoted(std::string& line, std::string_view argument) {
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    // Before the closing quote every backslash is doubled, so that none escapes it.
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string WindowsCommandLine(std::string_view program,
                               const std::vector<std::string>& arguments) {
    // A file name cannot hold a quote, and the first word is read up to the next quote.
    std::string line = "\"" + std::string(program) + "\"";
    for (const std::string& argument : arguments) {
        line += ' ';
        AppendQuoted(line, argument);
    }
    return line;
}

}  // namespace platform
