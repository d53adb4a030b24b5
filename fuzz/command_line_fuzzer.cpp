// libFuzzer target for the command-line splitting: splits the input as a whole command line,
// checks what must hold of any split, and looks for the switch as start-up does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parameters = platform::SplitCommandLine(line);

    // Every character of a parameter stands for at least one character of the line.
    std::size_t characters = 0;
    for (const std::string& parameter : parameters) characters += parameter.size();
    Require(characters <= line.size());

    if (line.find('"') == std::string::npos) {
        // Unquoted, a parameter never holds a blank or a comma, and one more word after a blank
        // is one more parameter.
        for (const std::string& parameter : parameters) {
            Require(parameter.find_first_of(" \t\n\v\f\r,") == std::string::npos);
        }
        const std::vector<std::string> longer = platform::SplitCommandLine(line + " /BACKUP");
        parameters.push_back("/BACKUP");
        Require(longer == parameters);
        Require(platform::CommandLineHasSwitch(line + " /backup", "/usr/bin/arcavex", "/BACKUP"));
    }
    (void)platform::CommandLineHasSwitch(line, "/usr/bin/arcavex", "/BACKUP");
    return 0;
}
