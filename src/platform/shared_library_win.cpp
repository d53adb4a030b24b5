// Shared libraries on Windows: LoadLibraryW, the library's own folder searched for what it
// needs in turn.
#include <windows.h>

#include <cstring>

#include "platform/native_file.h"
#include "platform/path.h"
#include "platform/shared_library.h"
#include "platform/wide_win.h"

namespace platform {

Result<std::unique_ptr<SharedLibrary>> SharedLibrary::Load(const std::string& path) {
    HMODULE handle =
        LoadLibraryExW(internal::WidePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr) {
        return Status::NotFound(
            "cannot load " + path + ": " + SystemErrorText(static_cast<int>(GetLastError())), path);
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedLibrary::Function(const char* name) const {
    const FARPROC function = GetProcAddress(static_cast<HMODULE>(handle_), name);
    // A function's address as the caller's pointer type takes it; the two have the same size.
    void* address = nullptr;
    static_assert(sizeof address == sizeof function);
    std::memcpy(&address, &function, sizeof address);
    return address;
}

std::string SharedLibrary::BesideProgram(const std::string& program_file,
                                         const std::string& base_name) {
    return JoinNativePath(SplitNativePath(program_file).first, base_name + ".dll");
}

}  // namespace platform
