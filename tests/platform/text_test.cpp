/*
 * Checks, mostly through tables of inputs and expected results, how text is raised to upper case,
 * spread into its letter-case variants, escaped for display, justified, compared and cut to
 * length. SCOPED_TRACE names the failing row, and the EXPECT macros let the remaining rows run.
 * Spellings are also folded back through UpperCase, so a change to which letters fold has to reach
 * both functions. Results are compared byte for byte, so the accented literals need to be compiled
 * as UTF-8. The tests share no state.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(UpperCase, FoldsAsciiAndLatin1LettersOnly) {
    struct Case {
        const char* name;
        // Some literals are split after a \x escape because the escape takes in as many hex digits
        // as follow: the b after \xff would become part of it.
        const char* text;
        // The ÷ row guards against folding by range alone: 0xF7 lies among the Latin-1 small
        // letters, and taking 32 from it would give ×, 0xD7.
        const char* upper;
    } const cases[] = {
        {"ascii letters", "c:\\proy\\ventas.app", "C:\\PROY\\VENTAS.APP"},
        {"spanish letters", "año pequeño ü", "AÑO PEQUEÑO Ü"},
        {"accented vowels", "áéíóú àèìòù âêîôû", "ÁÉÍÓÚ ÀÈÌÒÙ ÂÊÎÔÛ"},
        {"cp1252 letters outside Latin-1", "œ š ž ÿ", "Œ Š Ž Ÿ"},
        {"already upper", "ÑANDÚ", "ÑANDÚ"},
        {"division sign and sharp s stay", "÷ ß µ", "÷ ß µ"},
        {"letters outside the code page stay", "ωяğ", "ωяğ"},
        {"invalid utf-8 bytes stay",
         "a\xff"
         "b\xc3",
         "A\xff"
         "B\xc3"},
        {"digits and punctuation stay", "12-34_.\\/ ", "12-34_.\\/ "},
        // Written in more bytes than "a" needs: not a character, so not a second "A".
        {"an overlong letter stays as its bytes", "\xc1\xa1\xe0\x81\xa1", "\xc1\xa1\xe0\x81\xa1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpperCase(c.text), c.upper);
    }
}

// Paths are raised eight bytes at a time: every ASCII byte, at every place of a text that
// also holds a non-ASCII letter before, inside or after such a run, comes out as the one byte
// rule says (a-z raised, nothing else touched).
TEST(UpperCase, RaisesEveryAsciiByteWhereverItStands) {
    // Holds 127 bytes, 1 to 0x7f, so its length is no multiple of eight and a shorter run is left
    // at the end.
    std::string ascii;
    for (int byte = 1; byte < 0x80; ++byte) ascii += static_cast<char>(byte);
    const auto raised_by_hand = [](std::string text) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        return text;
    };
    // Splits 0 to 17 move the two-byte letter through more than two runs of eight: at 7 it
    // straddles the first boundary, at 8 it opens the second run.
    for (std::size_t split = 0; split <= 17; ++split) {
        SCOPED_TRACE(split);
        const std::string head = ascii.substr(0, split);
        const std::string tail = ascii.substr(split);
        const std::string mixed = std::string(head).append("ñ").append(tail);
        EXPECT_EQ(UpperCase(mixed), raised_by_hand(head).append("Ñ").append(raised_by_hand(tail)));
        // Without the ñ the text is pure ASCII, and swapping the pieces shifts the bytes to other
        // places within their runs.
        EXPECT_EQ(UpperCase(tail + head), raised_by_hand(tail + head));
    }
}

// Every spelling that upper-cases to the text is given, and nothing else: so a folder that
// holds none of them holds no name equal to it ignoring case.
TEST(SpellingsOf, GivesEveryTextOfTheSameUpperCase) {
    struct Case {
        const char* name;
        const char* text;
        // The most spellings accepted, not letters: three letters make 2 * 2 * 2 = 8, so a limit
        // of 7 gives nullopt and 8 gives them all.
        std::size_t limit;
        // Order counts, since vectors compare element by element: the first letter changes
        // fastest, as in A1B, a1B, A1b, a1b.
        std::optional<std::vector<std::string>> spellings;
    } const cases[] = {
        {"no letters: one spelling", "140705-0930~2-", 10, {{"140705-0930~2-"}}},
        {"each letter doubles them, the upper-cased first",
         "a1b",
         10,
         {{"A1B", "a1B", "A1b", "a1b"}}},
        {"latin-1 and cp1252 letters have partners", "ñŸ", 10, {{"ÑŸ", "ñŸ", "Ñÿ", "ñÿ"}}},
        {"a sign and sharp s have none", "÷ß", 10, {{"÷ß"}}},
        {"bytes that are not utf-8 are only themselves",
         "\xff"
         "a",
         10,
         {{"\xff"
           "A",
           "\xff"
           "a"}}},
        {"more than the limit: none", "abc", 7, std::nullopt},
        {"exactly the limit", "abc", 8, {{"ABC", "aBC", "AbC", "abC", "ABc", "aBc", "Abc", "abc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spellings = SpellingsOf(c.text, c.limit);
        EXPECT_EQ(spellings, c.spellings);
        // A nullopt result becomes an empty list, so the loop is skipped for the row over the
        // limit.
        for (const std::string& spelling : spellings.value_or(std::vector<std::string>())) {
            EXPECT_EQ(UpperCase(spelling), UpperCase(c.text)) << spelling;
        }
    }
}

TEST(EscapeControlCharacters, GivesOneLineATerminalShowsAsItStands) {
    struct Case {
        const char* name;
        // A std::string, since the row with a zero byte passes its length, 4; a plain C string
        // would end after the a.
        std::string text;
        // A backslash is doubled only where it could be misread: \N stays single but \x and \t do
        // not. Of two backslashes before a b, the first is doubled and the second is not, which
        // makes three.
        const char* escaped;
    } const cases[] = {
        {"a plain path stays", "C:\\PROY\\VENTAS.APP", "C:\\PROY\\VENTAS.APP"},
        {"letters beyond ascii stay", "/home/ana/año ñandú.app", "/home/ana/año ñandú.app"},
        {"a new line", "/p/a\nb.app", "/p/a\\nb.app"},
        {"tab and carriage return", "a\tb\rc", "a\\tb\\rc"},
        {"an escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb"},
        {"a zero byte and delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"a C1 control, each of its bytes",
         "a\xc2\x9b"
         "2J",
         "a\\xc2\\x9b2J"},
        {"a byte that is no UTF-8",
         "a\xff"
         "b\xc3",
         "a\\xffb\\xc3"},
        {"a backslash before a letter of an escape is doubled", "C:\\NUEVO\\x.app\\tmp",
         "C:\\NUEVO\\\\x.app\\\\tmp"},
        {"a backslash before an escaped character is doubled", "a\\\nb", "a\\\\\\nb"},
        {"two backslashes and one at the end", "a\\\\b\\", "a\\\\\\b\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeControlCharacters(c.text), c.escaped);
    }
}

TEST(LeftJustify, MovesLeadingBlanksToTheEnd) {
    EXPECT_EQ(LeftJustify("  C:\\A B"), "C:\\A B  ");
    EXPECT_EQ(LeftJustify("C:\\A"), "C:\\A");
    EXPECT_EQ(LeftJustify("   "), "   ");
    // Both steps together: the two leading blanks join the one already at the end, giving three,
    // and the letters are raised.
    EXPECT_EQ(SourcePath("  c:\\año.app "), "C:\\AÑO.APP   ");
}

TEST(Comparison, IgnoresTrailingBlanksOnly) {
    EXPECT_TRUE(EqualIgnoringTrailingBlanks("ABC", "ABC   "));
    EXPECT_TRUE(EqualIgnoringTrailingBlanks("", "   "));
    EXPECT_FALSE(EqualIgnoringTrailingBlanks(" ABC", "ABC"));
    EXPECT_FALSE(EqualIgnoringTrailingBlanks("ABC", "abc"));
    EXPECT_EQ(FieldText("X  "), FieldText("X"));
}

TEST(FieldText, CutsLongTextsOnACharacterBoundary) {
    struct Case {
        const char* name;
        std::string text;
        // Bytes kept, at most 999, without splitting a character: 998 + 2 is 1000, so the ñ goes
        // and 998 stay, while 997 + 2 just fits.
        std::size_t kept;
    } const cases[] = {
        {"999 ascii bytes are kept whole", std::string(999, 'a'), 999},
        {"1200 ascii bytes keep the first 999", std::string(1200, 'a'), 999},
        {"a two-byte letter across the limit is dropped", std::string(998, 'a') + "ñ", 998},
        {"a two-byte letter ending at the limit is kept", std::string(997, 'a') + "ñ", 999},
        {"a four-byte character across the limit is dropped",
         std::string(997, 'a') + "\xF0\x9F\x98\x80", 997},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldText field(c.text);
        EXPECT_EQ(field.str().size(), c.kept);
        // The size alone would not show which bytes survived; they have to be the start of the
        // text, unchanged.
        EXPECT_EQ(field.str(), c.text.substr(0, c.kept));
    }
}

}  // namespace
}  // namespace platform
