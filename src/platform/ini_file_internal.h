// The text rules of IniFile apart from the file itself, for the fuzz target: what a read finds
// in the text of an INI file, and the text a write leaves there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::internal {

// The value of `key` in the first section named `section`, blanks around it removed; none
// when the section or the key is missing.
std::optional<std::string> IniValue(std::string_view text, std::string_view section,
                                    std::string_view key);

bool IniHasSection(std::string_view text, std::string_view section);

// `text` with `key` set to `value` in the first section named `section` (the section and the
// key added when missing); every other line stays as it was, and the lines keep the file's
// own line ends ("\r\n" when any line has one).
std::string IniWithValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

}  // namespace platform::internal
