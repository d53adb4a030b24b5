// Entry point of arcavex-tps; the work is in tps_tool.cpp.
#include <iostream>
#include <string>
#include <vector>

#include "tps_tool/tps_tool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tps_tool::RunTpsTool(args, std::cout, std::cerr);
}
