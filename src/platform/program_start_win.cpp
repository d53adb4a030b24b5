/*
 * Finds a program with the system's own search and starts it from one quoted command line, the
 * path found serving both as the application name and as the line's first word.
 */
#include <windows.h>

#include "platform/program_start.h"
#include "platform/wide_win.h"

namespace platform {

using internal::Narrow;
using internal::Widen;

std::optional<std::string> FindProgram(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::wstring wide = Widen(name);
    wchar_t found[MAX_PATH * 4];
    const DWORD length = SearchPathW(nullptr, wide.c_str(), L".exe", MAX_PATH * 4, found, nullptr);
    // When the buffer is too small SearchPathW returns the size it needs, so a length at or above
    // the capacity means `found` holds no usable path.
    if (length == 0 || length >= MAX_PATH * 4) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(found);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return Narrow(std::wstring_view(found, length));
}

Status StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::optional<std::string> path = FindProgram(program);
    if (!path) return Status::NotFound("cannot find the program", program);
    // The program is named apart as well, so that nothing is looked up from the line itself.
    std::wstring line = Widen(WindowsCommandLine(*path, arguments));
    const std::wstring application = Widen(*path);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer,
    // never a constant one.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &started)) {
        return Status::IoError("cannot start the program: error " + std::to_string(GetLastError()),
                               *path);
    }
    // Closing both handles does not end the program; it only gives up this process's hold on it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return Status::Ok();
}

}  // namespace platform
