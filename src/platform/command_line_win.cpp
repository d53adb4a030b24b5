// The program file and the command line on Windows: the line exactly as the program was
// started with it, split by SplitCommandLine's own rules rather than the C runtime's.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/command_line.h"
#include "platform/command_line_internal.h"
#include "platform/wide_win.h"

namespace platform {

const char kExecutableExtension[] = ".exe";

std::string ProgramFile() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0) return {};
        if (length < file.size()) {
            file.resize(length);
            return internal::Narrow(file);
        }
        file.resize(file.size() * 2);  // cut short: a longer buffer
    }
}

std::string ProcessCommandLine(int, const char* const*) {
    return internal::Narrow(GetCommandLineW());
}

std::vector<std::string> ProgramArguments(int, const char* const*) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(internal::Narrow(words[i]));
    LocalFree(words);
    return arguments;
}

}  // namespace platform
