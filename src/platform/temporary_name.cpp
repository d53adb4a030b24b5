// The one way temporaries are named, whoever makes them: copies, new catalogue files, the INI
// file's rewrite. A copy's temporaries have names of their own, so that the sweep of a dead
// operation's copies never takes another temporary of the same process.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/native_file.h"
#include "platform/operation_lock.h"
#include "platform/path.h"
#include "platform/process.h"

namespace platform {

// Process 1234 gets ".arcavex-1234-". Both kinds of temporary name begin with this text, so it
// alone does not tell a copy's temporary from another.
std::string TemporaryNamePrefix() {
    return ".arcavex-" + std::to_string(internal::CurrentProcessId()) + "-";
}

namespace {

constexpr std::size_t kProcessDigits = 8;
constexpr std::size_t kCopyDigits = 16;
constexpr std::string_view kTemporaryEnd = ".tmp";

// An empty text is refused, so a name with nothing between two of its fixed parts does not pass.
bool AllOf(std::string_view text, bool (*is)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is);
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// The lowest four bits come first, so the digits read backwards: 0x1A2 in four digits is "2a10".
// Bits beyond `digits` times four are dropped.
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
    // The random digits follow the process number directly, without "copy", which is why
    // IsCopyTemporaryName refuses this name.
    return TemporaryNamePrefix() + Hex(internal::RandomBits(), 16) + ".tmp";
}

std::string CopyTemporaryPrefix() {
    // Drawn on the first call and kept until the process ends: each copy's name in this process
    // shares one prefix, while a later process given the same number almost surely has another.
    static const std::string kThisProcess = Hex(internal::RandomBits(), kProcessDigits);
    return TemporaryNamePrefix() + "copy" + kThisProcess + "-";
}

std::string CopyTemporaryName() {
    return CopyTemporaryPrefix() + Hex(internal::RandomBits(), kCopyDigits) +
           std::string(kTemporaryEnd);
}

// ".arcavex-" digits "-copy" 8 hexadecimal digits "-".
bool IsCopyTemporaryPrefix(std::string_view prefix) {
    constexpr std::string_view kStart = ".arcavex-";
    constexpr std::string_view kCopy = "-copy";
    // ".arcavex-" itself ends with "-", so the length test is what makes the closing "-" a second
    // one.
    if (prefix.size() <= kStart.size() || !prefix.starts_with(kStart) || !prefix.ends_with('-')) {
        return false;
    }
    prefix.remove_prefix(kStart.size());
    prefix.remove_suffix(1);
    const std::size_t copy = prefix.find(kCopy);
    if (copy == std::string_view::npos) return false;
    // "12-copy0123abcd" passes: "-copy" is found at 2, and 2 + 5 + 8 is its whole length of 15.
    return AllOf(prefix.substr(0, copy), IsDigit) &&
           prefix.size() == copy + kCopy.size() + kProcessDigits &&
           AllOf(prefix.substr(copy + kCopy.size()), IsHexDigit);
}

bool IsCopyTemporaryName(std::string_view name) {
    constexpr std::size_t kTail = kCopyDigits + kTemporaryEnd.size();
    // The length test comes first so that the subtractions below cannot wrap; the tail is 16
    // digits and ".tmp", 20 bytes.
    if (name.size() <= kTail || !name.ends_with(kTemporaryEnd)) return false;
    return IsCopyTemporaryPrefix(name.substr(0, name.size() - kTail)) &&
           AllOf(name.substr(name.size() - kTail, kCopyDigits), IsHexDigit);
}

std::string TemporaryNameBeside(const std::string& native_path) {
    return JoinNativePath(SplitNativePath(native_path).first, TemporaryName());
}

}  // namespace platform
