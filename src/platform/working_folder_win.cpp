/*
 * Reads the current folder as UTF-16 in two calls, one for its size and one for its text, and
 * returns it as UTF-8.
 */
#include <windows.h>

#include "platform/wide_win.h"
#include "platform/working_folder.h"

namespace platform {

std::string WorkingFolder() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return {};
    std::wstring folder(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, folder.data());
    // The size asked for counts the closing null, the size written does not; `length` or more
    // means the folder no longer fitted.
    if (written == 0 || written >= length) return {};
    folder.resize(written);
    return internal::Narrow(folder);
}

}  // namespace platform
