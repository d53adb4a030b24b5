// The one way temporaries are named, whoever makes them: copies, new catalogue files, the INI
// file's rewrite.
#include <string>

#include "platform/native_file.h"
#include "platform/operation_lock.h"
#include "platform/path.h"
#include "platform/process.h"

namespace platform {

std::string TemporaryNamePrefix() {
    return ".arcavex-" + std::to_string(internal::CurrentProcessId()) + "-";
}

std::string TemporaryName() {
    std::uint64_t random = internal::RandomBits();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (char& digit : hex) {
        digit = kDigits[random & 15];
        random >>= 4;
    }
    return TemporaryNamePrefix() + hex + ".tmp";
}

std::string TemporaryNameBeside(const std::string& native_path) {
    return JoinNativePath(SplitNativePath(native_path).first, TemporaryName());
}

}  // namespace platform
