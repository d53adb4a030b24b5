// Shared libraries on POSIX: dlopen, with every symbol bound at load so that a library that
// does not fit the program fails at once, not halfway through a run.
#include <dlfcn.h>

#include "platform/path.h"
#include "platform/shared_library.h"

namespace platform {

Result<std::unique_ptr<SharedLibrary>> SharedLibrary::Load(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return Status::NotFound("cannot load " + path + ": " + (reason ? reason : "unknown"), path);
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Function(const char* name) const { return dlsym(handle_, name); }

std::string SharedLibrary::BesideProgram(const std::string& program_file,
                                         const std::string& base_name) {
    const std::string_view folder = SplitNativePath(program_file).first;
    return std::string(folder) + "/" + base_name + ".so";
}

}  // namespace platform
