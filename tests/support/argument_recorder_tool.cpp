// A comparison program for the tests of what starts one: it writes each argument it was given,
// as the system handed it over (UTF-8; on Windows split from the wide command line as any
// program's runtime splits it), one per line, to the file named by the environment variable
// ARCAVEX_RECORDED_ARGUMENTS, written whole under another name first so that a test never
// reads half of it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/wide_win.h"
#endif

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(platform::internal::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const char* record = std::getenv("ARCAVEX_RECORDED_ARGUMENTS");
    if (record == nullptr) return 2;
    const std::string part = std::string(record) + ".part";
    {
        std::ofstream out(part, std::ios::binary);
        for (const std::string& argument : Arguments(argc, argv)) out << argument << '\n';
    }
    return std::rename(part.c_str(), record) == 0 ? 0 : 1;
}
