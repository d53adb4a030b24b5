#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace platform {
namespace {

// Decodes one UTF-8 character at `text[pos]`; returns its length in bytes, or 0 when the
// bytes there are not a well-formed character. A character written longer than it needs
// ("\xC1\xA1" for "a") is not well-formed: were it decoded, it would upper-case to a shorter
// text, and no name could be matched by its own spellings (SpellingsOf).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t value;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kShortest[length]) return 0;
    code_point = value;
    return length;
}

void AppendUtf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// The upper-case partner of a lower-case letter of the Windows Latin-1 code page, or the
// character itself.
char32_t UpperLatin1(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ without ÷
    switch (c) {
        case 0xFF: return 0x178;   // ÿ → Ÿ
        case 0x153: return 0x152;  // œ → Œ
        case 0x161: return 0x160;  // š → Š
        case 0x17E: return 0x17D;  // ž → Ž
        default: return c;
    }
}

// The lower-case letter whose upper-case partner is `c`, or `c` itself when there is none.
char32_t LowerLatin1(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À..Þ without ×
    switch (c) {
        case 0x178: return 0xFF;
        case 0x152: return 0x153;
        case 0x160: return 0x161;
        case 0x17D: return 0x17E;
        default: return c;
    }
}

// Code points of the bytes 0x80..0x9F of code page 1252.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Eight ASCII bytes with their letters a-z raised: a byte's high bit, free in ASCII, tells
// whether it is at least 'a' and not past 'z' (no sum carries into the next byte).
std::uint64_t UpperCaseAsciiWord(std::uint64_t word) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    const std::uint64_t from_a = word + (0x80 - 'a') * kEachByte;
    const std::uint64_t past_z = word + (0x80 - 'z' - 1) * kEachByte;
    const std::uint64_t lower = from_a & ~past_z & kHighBits;
    return word ^ (lower >> 2);  // 0x80 >> 2: the bit between a letter's two cases
}

// Where the run of ASCII bytes that starts at `pos` ends.
std::size_t AsciiRunEnd(std::string_view text, std::size_t pos) {
    std::uint64_t word;
    while (text.size() - pos >= sizeof word) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        if ((word & kHighBits) != 0) break;
        pos += sizeof word;
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
    return pos;
}

// Raises the letters a-z of `size` ASCII bytes in place.
void RaiseAsciiLetters(char* bytes, std::size_t size) {
    std::uint64_t word;
    for (; size >= sizeof word; bytes += sizeof word, size -= sizeof word) {
        std::memcpy(&word, bytes, sizeof word);
        word = UpperCaseAsciiWord(word);
        std::memcpy(bytes, &word, sizeof word);
    }
    for (; size > 0; ++bytes, --size) {
        if (*bytes >= 'a' && *bytes <= 'z') *bytes = static_cast<char>(*bytes - 'a' + 'A');
    }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            AppendUtf8(out, byte < 0xA0 ? kCp1252High[byte - 0x80] : char32_t{byte});
        }
    }
    return out;
}

bool Utf8ToCp1252(std::string_view text, std::string& out) {
    out.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c;
        const std::size_t length = DecodeUtf8(text, pos, c);
        if (length == 0) return false;
        pos += length;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const char16_t* const end = std::end(kCp1252High);
        const char16_t* const found = std::find(std::begin(kCp1252High), end, c);
        if (found == end) return false;
        out += static_cast<char>(0x80 + (found - std::begin(kCp1252High)));
    }
    return true;
}

std::string UpperCase(std::string_view text) {
    std::string out;
    UpperCaseInto(text, out);
    return out;
}

void UpperCaseInto(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // ASCII, nearly every character of a path, needs no decoding: a run of it is copied
        // whole and its letters raised in place, eight at a time.
        const std::size_t run = AsciiRunEnd(text, pos);
        if (run > pos) {
            const std::size_t from = out.size();
            out.append(text.substr(pos, run - pos));
            RaiseAsciiLetters(out.data() + from, run - pos);
            pos = run;
            continue;
        }
        char32_t c;
        const std::size_t length = DecodeUtf8(text, pos, c);
        if (length == 0) {  // not UTF-8: keep the byte as it is
            out += text[pos++];
            continue;
        }
        const char32_t upper = UpperLatin1(c);
        if (upper == c) {
            out.append(text.substr(pos, length));
        } else {
            AppendUtf8(out, upper);
        }
        pos += length;
    }
}

std::optional<std::vector<std::string>> SpellingsOf(std::string_view text, std::size_t limit) {
    const std::string upper = UpperCase(text);
    // Each character of the upper-cased text, with its lower-case partner when it has one.
    std::vector<std::pair<std::string, std::string>> choices;
    std::size_t count = 1;
    for (std::size_t pos = 0; pos < upper.size();) {
        char32_t c = 0;
        std::size_t length = DecodeUtf8(upper, pos, c);
        if (length == 0) length = 1;  // a byte that is not UTF-8 is only itself
        std::string itself = upper.substr(pos, length);
        pos += length;
        std::string lower;
        if (const char32_t partner = LowerLatin1(c); partner != c) {
            AppendUtf8(lower, partner);
            if ((count *= 2) > limit) return std::nullopt;
        }
        choices.emplace_back(std::move(itself), std::move(lower));
    }
    std::vector<std::string> spellings(1);
    for (const auto& [itself, lower] : choices) {
        const std::size_t before = spellings.size();
        if (!lower.empty()) {
            spellings.resize(2 * before);
            std::copy_n(spellings.begin(), before,
                        spellings.begin() + static_cast<std::ptrdiff_t>(before));
        }
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            spellings[i] += i < before ? itself : lower;
        }
    }
    return spellings;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimLeadingBlanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string SourcePath(std::string_view field) {
    std::string path;
    SourcePathInto(field, path);
    return path;
}

void SourcePathInto(std::string_view field, std::string& path) {
    // UpperCase(LeftJustify(field)) in one string: upper-casing leaves the blanks alone.
    const std::string_view rest = TrimLeadingBlanks(field);
    UpperCaseInto(rest, path);
    path.append(field.size() - rest.size(), ' ');
}

std::string LeftJustify(std::string_view text) {
    const std::string_view rest = TrimLeadingBlanks(text);
    std::string out(rest);
    out.append(text.size() - rest.size(), ' ');
    return out;
}

bool EqualIgnoringTrailingBlanks(std::string_view a, std::string_view b) {
    return TrimTrailingBlanks(a) == TrimTrailingBlanks(b);
}

std::string_view CutOnCharacterBoundary(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    // Step back over continuation bytes to the start of the character that crosses the end.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string EscapeControlCharacters(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    bool backslash_waiting = false;  // written once what follows it is known
    const auto put = [&](std::string_view piece) {
        if (backslash_waiting) {
            const bool reads_as_escape = piece[0] == 'n' || piece[0] == 'r' || piece[0] == 't' ||
                                         piece[0] == 'x' || piece[0] == '\\';
            out += reads_as_escape ? "\\\\" : "\\";
            backslash_waiting = false;
        }
        out += piece;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        std::size_t length = DecodeUtf8(text, pos, c);
        const bool malformed = length == 0;
        if (malformed) length = 1;
        if (!malformed && c == '\\') {
            // The one waiting is followed by a backslash: it is doubled.
            if (backslash_waiting) out += "\\\\";
            backslash_waiting = true;
        } else if (!malformed && c == '\t') {
            put("\\t");
        } else if (!malformed && c == '\n') {
            put("\\n");
        } else if (!malformed && c == '\r') {
            put("\\r");
        } else if (malformed || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            for (std::size_t i = 0; i < length; ++i) {
                const auto byte = static_cast<unsigned char>(text[pos + i]);
                const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF], '\0'};
                put(escape);
            }
        } else {
            put(text.substr(pos, length));
        }
        pos += length;
    }
    if (backslash_waiting) out += '\\';
    return out;
}

}  // namespace platform
