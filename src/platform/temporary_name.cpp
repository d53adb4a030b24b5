// The one way temporaries are named, whoever makes them: copies, new catalogue files, the INI
// file's rewrite. A copy's temporaries have names of their own, so that the sweep of a dead
// operation's copies never takes another temporary of the same process.
#include <string>

#include "platform/native_file.h"
#include "platform/operation_lock.h"
#include "platform/path.h"
#include "platform/process.h"

namespace platform {

std::string TemporaryNamePrefix() {
    return ".arcavex-" + std::to_string(internal::CurrentProcessId()) + "-";
}

namespace {

std::string Hex(std::uint64_t random, std::size_t digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(digits, '0');
    for (char& digit : hex) {
        digit = kDigits[random & 15];
        random >>= 4;
    }
    return hex;
}

}  // namespace

std::string TemporaryName() {
    return TemporaryNamePrefix() + Hex(internal::RandomBits(), 16) + ".tmp";
}

std::string CopyTemporaryPrefix() {
    static const std::string kThisProcess = Hex(internal::RandomBits(), 8);
    return TemporaryNamePrefix() + "copy" + kThisProcess + "-";
}

std::string CopyTemporaryName() {
    return CopyTemporaryPrefix() + Hex(internal::RandomBits(), 16) + ".tmp";
}

std::string TemporaryNameBeside(const std::string& native_path) {
    return JoinNativePath(SplitNativePath(native_path).first, TemporaryName());
}

}  // namespace platform
