// The program file on Linux, where executables carry no extension.
#include <unistd.h>

#include <climits>

#include "platform/command_line.h"
#include "platform/command_line_internal.h"

namespace platform {

const char kExecutableExtension[] = "";

std::string ProgramFile() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace platform
