// Entry point of arcavex-tps; the work is in tps_tool.cpp.
#include <iostream>
#include <string>
#include <vector>

#include "platform/standard_output.h"
#include "tps_tool/tps_tool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // The dump is CSV with CRLF line ends and values as they are stored, not console text.
    platform::WriteStandardOutputAsBytes();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tps_tool::RunTpsTool(args, std::cout, std::cerr);
}
