// A shared library loaded while the program runs, for the parts that only one run mode needs
// (the window's module, which brings Qt with it). The library stays loaded until the object
// goes away.
#pragma once

#include <memory>
#include <string>

#include "platform/status.h"

namespace platform {

class SharedLibrary {
public:
    // Loads the library at the native path `path`; the status names the system's reason when
    // it cannot be loaded (missing, or a library it needs is missing).
    static Result<std::unique_ptr<SharedLibrary>> Load(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of the function `name`, or nullptr when the library has none.
    void* Function(const char* name) const;

    // The file of a library that lies beside the running program: `base_name` with the
    // system's extension for shared libraries.
    static std::string BesideProgram(const std::string& program_file, const std::string& base_name);

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace platform
