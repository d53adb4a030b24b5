// libFuzzer target for the INI reader and writer, in memory. The input's first three lines are
// a section, a key and a value; the rest is the text of the file. Reads and writes any text;
// for plain names and values, a value written is the value read back, and writing it again
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_file_internal.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

// The next line of `input` (without its "\n"), taken off its front; none when no "\n" is left.
std::optional<std::string_view> TakeLine(std::string_view& input) {
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end + 1);
    return line;
}

// A name as the program's own sections and keys are: letters, digits, "_", "." and "-".
bool IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// Printable ASCII, with no blank at either end (a read trims those).
bool IsPlainValue(std::string_view value) {
    for (const char c : value) {
        if (c < ' ' || c > '~') return false;
    }
    return value.empty() || (value.front() != ' ' && value.back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string_view> section = TakeLine(input);
    const std::optional<std::string_view> key = TakeLine(input);
    const std::optional<std::string_view> value = TakeLine(input);
    if (!section || !key || !value) return 0;
    const std::string_view text = input;

    (void)platform::internal::IniValue(text, *section, *key);
    (void)platform::internal::IniHasSection(text, *section);
    const std::string written = platform::internal::IniWithValue(text, *section, *key, *value);

    if (IsPlainName(*section) && IsPlainName(*key) && IsPlainValue(*value)) {
        Require(platform::internal::IniHasSection(written, *section));
        Require(platform::internal::IniValue(written, *section, *key) == std::string(*value));
        Require(platform::internal::IniWithValue(written, *section, *key, *value) == written);
    }
    return 0;
}
