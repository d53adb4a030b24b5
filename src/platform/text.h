// Texts as the catalogue keeps them: UTF-8, upper-cased with the letters of the Windows
// Latin-1 code page, compared with trailing blanks ignored, and held in fixed-size fields
// that are cut on a character boundary.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// The longest text a path field holds, in bytes of UTF-8.
inline constexpr std::size_t kFieldTextBytes = 999;

// Upper case in the system's character set: ASCII letters and the lower-case letters of the
// Windows Latin-1 code page (á→Á, ñ→Ñ, ü→Ü, œ→Œ, š→Š, ž→Ž, ÿ→Ÿ ...). Every other character,
// and every byte that is not valid UTF-8, passes unchanged.
std::string UpperCase(std::string_view text);
// The same into `out`, replacing what it held, for callers that fold many texts in a row.
void UpperCaseInto(std::string_view text, std::string& out);

// Every text whose upper case is `text`'s, the upper-cased text first: each letter that has
// a partner in the other case doubles them ("A1" gives "A1" and "a1"). nullopt when there
// would be more than `limit`. For asking a folder that tells letter case whether it holds a
// name in any spelling, one spelling at a time, instead of reading all its names.
std::optional<std::vector<std::string>> SpellingsOf(std::string_view text, std::size_t limit);

// Hashes texts so that a map keyed by std::string can be searched with a string_view,
// without making a string of it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Windows code page 1252 to UTF-8. The five bytes the code page leaves undefined map to the
// control characters of the same number, as Windows converts them.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to code page 1252; false when `text` is not UTF-8 or holds a character the code page
// lacks.
bool Utf8ToCp1252(std::string_view text, std::string& out);

// Leading blanks moved to the end, so the text keeps its length.
std::string LeftJustify(std::string_view text);

std::string_view TrimTrailingBlanks(std::string_view text);
std::string_view TrimLeadingBlanks(std::string_view text);

bool EqualIgnoringTrailingBlanks(std::string_view a, std::string_view b);

// The longest prefix of `text` of at most `max_bytes` bytes that does not end inside a
// UTF-8 character.
std::string_view CutOnCharacterBoundary(std::string_view text, std::size_t max_bytes);

// `text` as one line that a terminal shows as it stands: each control character (U+0000 to
// U+001F, U+007F, U+0080 to U+009F) and each byte of a malformed UTF-8 sequence is written as
// an escape, "\t", "\n", "\r" or "\xHH" for each of its bytes; a backslash that would read as
// the start of an escape is doubled, so the line reads back as the text it came from.
std::string EscapeControlCharacters(std::string_view text);

// The form in which the backup engine, the history and restore handle a path:
// left-justified and upper-cased.
std::string SourcePath(std::string_view field);

// SourcePath into `path`, in the room it already has (a walk of many rows makes one string).
void SourcePathInto(std::string_view field, std::string& path);

// A text as a key of the catalogue holds and compares it: upper-cased, trailing blanks
// dropped (leading blanks count).
inline std::string KeyText(std::string_view text) { return UpperCase(TrimTrailingBlanks(text)); }

// A watched file's path as its key: the source path without trailing blanks.
inline std::string SourcePathKey(std::string_view field) { return KeyText(LeftJustify(field)); }

// A text field of fixed capacity: whatever is assigned is cut to kFieldTextBytes bytes.
class FieldText {
public:
    FieldText() = default;
    FieldText(std::string_view text)  // NOLINT: assignment from any text is the point
        : text_(CutOnCharacterBoundary(text, kFieldTextBytes)) {}
    FieldText(const char* text) : FieldText(std::string_view(text)) {}         // NOLINT
    FieldText(const std::string& text) : FieldText(std::string_view(text)) {}  // NOLINT

    // Takes `text` in place of the one held, in the room already made for it: a walk of
    // the rows fills the same buffer row after row.
    void Assign(std::string_view text) {
        text_.assign(CutOnCharacterBoundary(text, kFieldTextBytes));
    }

    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    bool empty() const { return text_.empty(); }

    // Equal as the system compares texts: trailing blanks ignored.
    friend bool operator==(const FieldText& a, const FieldText& b) {
        return EqualIgnoringTrailingBlanks(a.text_, b.text_);
    }

private:
    std::string text_;
};

}  // namespace platform
