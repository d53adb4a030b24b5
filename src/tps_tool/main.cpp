// Entry point of arcavex-tps; the work is in tps_tool.cpp.
#include <iostream>

#include "platform/command_line.h"
#include "platform/standard_output.h"
#include "tps_tool/tps_tool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // The dump is CSV with CRLF line ends and values as they are stored, not console text.
    platform::WriteStandardOutputAsBytes();
    return tps_tool::RunTpsTool(platform::ProgramArguments(argc, argv), std::cout, std::cerr);
}
