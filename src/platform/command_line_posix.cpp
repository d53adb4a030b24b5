// The program file and the command line on Linux, where executables carry no extension and
// the system hands a program its arguments already split.
#include <unistd.h>

#include <climits>

#include "platform/command_line.h"
#include "platform/command_line_internal.h"

namespace platform {

const char kExecutableExtension[] = "";

std::string ProgramFile() {
    // Asked for several times at every start; reading the link is a walk through /proc.
    static const std::string program = [] {
        char buffer[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0) return std::string();
        return std::string(buffer, static_cast<std::size_t>(length));
    }();
    return program;
}

std::string ProcessCommandLine(int argc, const char* const* argv) {
    std::string program = ProgramFile();
    std::string line = "\"";
    for (const char c : program) {
        line += c;
        if (c == '"') line += '"';
    }
    line += '"';
    for (int i = 1; i < argc; ++i) {
        line += ' ';
        line += argv[i];
    }
    return line;
}

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

}  // namespace platform
