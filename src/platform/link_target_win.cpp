// Where a copy onto a path that is a symbolic link writes, on Windows: the file at the end of
// its links, as the system resolves it.
#include <windows.h>

#include <string>

#include "platform/handle_win.h"
#include "platform/link_target.h"
#include "platform/wide_win.h"

namespace platform::internal {

std::string LinkTarget(const std::string& native_path) {
    const DWORD attributes = GetFileAttributesW(WidePath(native_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return native_path;
    }
    // Opened through the links; one that points to nothing, or a loop, cannot be opened and
    // the path stays as it was given.
    const UniqueHandle file = OpenNative(native_path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!file) return native_path;
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), final_path.data(),
                                                       static_cast<DWORD>(final_path.size()), 0);
        if (length == 0) return native_path;
        if (length < final_path.size()) {
            final_path.resize(length);
            return Narrow(final_path);
        }
        final_path.resize(length + 1);
    }
}

}  // namespace platform::internal
