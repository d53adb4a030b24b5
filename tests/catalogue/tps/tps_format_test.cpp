// The building blocks of the TopSpeed reader on small hand-made inputs: run-length expansion,
// the record stream with shared prefixes, the cipher and the code page conversion.
#include <gtest/gtest.h>

#include "catalogue/tps/tps_internal.h"
#include "tps_fixtures.h"

namespace catalogue::tps::internal {
namespace {

using namespace std::string_literals;

// A packed stream alternates literal runs (a count, then that many bytes) with repeat counts,
// which write the last literal byte again. In the first case ABC is followed by a count of 4, so C
// comes out five times in all, and the literal D brings the output to 8 bytes.
TEST(ExpandRuns, AlternatesLiteralAndRepeatRuns) {
    struct Case {
        const char* name;
        std::string packed;
        // The number of bytes the expansion must add. The two-byte count needs 130: the Z itself,
        // then 0x81 0x01, which gives 1 + 128 * 1 = 129 repeats.
        std::size_t size;
        bool accepted;
        std::string result;  // the expanded bytes, or a part of the error
        // clang-format off
    } const cases[] = {
        {"literal, repeat, literal",    "\x03" "ABC" "\x04" "\x01" "D"s, 8, true, "ABCCCCCD"},
        {"repeat count of zero",        "\x01" "A" "\x00" "\x02" "BC"s,  3, true, "ABC"},
        {"two-byte count is the low bits plus 128 times the second byte",
                                        "\x01" "Z" "\x81\x01"s, 130, true, std::string(130, 'Z')},
        {"stops when the output is complete",  "\x02" "AB"s,         2, true, "AB"},
        {"one spare byte after the last run",  "\x02" "AB" "\x00"s,  2, true, "AB"},
        {"two stray bytes",             "\x02" "AB" "\x00\x00"s,     2, false, "stray"},
        {"empty literal run",           "\x00" "\x01" "A"s,          1, false, "empty literal"},
        {"literal past the page",       "\x05" "ABCDE"s,             4, false, "past the page"},
        {"repeat past the page",        "\x01" "A" "\x10"s,          4, false, "past the page"},
        {"literal past the stored data", "\x05" "AB"s,              5, false, "stored data"},
        {"data ends before the output", "\x01" "A" "\x01"s,          5, false, "ends early"},
        {"two-byte count cut short",    "\x01" "A" "\x81"s,          5, false, "ends early"},
        {"nothing stored",              ""s,                         1, false, "ends early"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output already holds text, so the test also proves that expansion appends and leaves
        // earlier bytes alone.
        std::string out = "prefix:";
        std::string error;
        const bool accepted = ExpandRuns(c.packed, c.size, out, error);
        ASSERT_EQ(accepted, c.accepted) << error;
        if (accepted) {
            EXPECT_EQ(out, "prefix:" + c.result);
        } else {
            EXPECT_NE(error.find(c.result), std::string::npos) << error;
        }
    }
}

// The top two bits of a record's first byte say what follows it: 0x80 a new length, 0x40 a new key
// length. The other bits count the bytes shared with the previous record. So 0xC1 brings both
// lengths and shares one byte, while 0x03 brings neither and shares three.
TEST(SplitRecords, CopiesSharedPrefixesFromThePreviousRecord) {
    // Record 1: new length 5 and key length 2, "ABCDE". Record 2: copies 3 bytes ("ABC"),
    // keeps length and key length, adds "XY". Record 3: new length 1 and key length 1, copies
    // 1 byte ("A") and adds nothing.
    // clang-format off
    const std::string stream = "\xC0\x05\x00\x02\x00" "ABCDE"
                               "\x03" "XY"
                               "\xC1\x01\x00\x01\x00"s;
    // clang-format on
    PageRecords page;
    std::string error;
    ASSERT_TRUE(SplitRecords(stream, 3, page, error)) << error;
    ASSERT_EQ(page.records.size(), 3u);
    EXPECT_EQ(page.Payload(page.records[0]), "ABCDE");
    EXPECT_EQ(page.Key(page.records[0]), "AB");
    EXPECT_EQ(page.Payload(page.records[1]), "ABCXY");
    // A key is the front of its record's payload. This record states no key length, so the 2 of
    // the first record still applies.
    EXPECT_EQ(page.Key(page.records[1]), "AB");
    EXPECT_EQ(page.Payload(page.records[2]), "A");
    EXPECT_EQ(page.Key(page.records[2]), "A");
}

// The shared count has two limits, the previous record's length and the record's own. 0x82 asks
// for two bytes of a one-byte record; 0x83 asks for three of a five-byte record, which has them,
// but its own new length is only 2.
TEST(SplitRecords, RefusesStreamsThatDoNotAddUp) {
    struct Case {
        const char* name;
        std::string stream;
        // How many records the stream must hold exactly: running out before this count and having
        // bytes left after it are both refused.
        std::size_t count;
        const char* error;
        // clang-format off
    } const cases[] = {
        {"first record without a length",     "\x40" "\x00\x00"s, 1, "no length"},
        {"first record without a key length", "\x80" "\x00\x00"s, 1, "no key length"},
        {"first record shares bytes",         "\xC1" "\x01\x00" "\x00\x00"s, 1, "shares more"},
        {"shares more than the previous record has",
         "\xC0" "\x01\x00" "\x00\x00" "A" "\x82" "\x05\x00" "BCD"s, 2, "shares more"},
        {"shares more than its own length",
         "\xC0" "\x05\x00" "\x00\x00" "ABCDE" "\x83" "\x02\x00"s, 2, "shares more"},
        {"key longer than the record",  "\xC0" "\x01\x00" "\x02\x00" "A"s,  1, "key longer"},
        {"record past the page",        "\xC0" "\x09\x00" "\x00\x00" "AB"s, 1,
         "past the end of the page"},
        {"fewer records than counted",  "\xC0" "\x01\x00" "\x00\x00" "A"s,  2,
         "ends before record 2"},
        {"bytes after the last record", "\xC0" "\x01\x00" "\x00\x00" "AB"s, 1, "stray"},
        {"length cut short",            "\xC0" "\x01"s, 1, "ends inside"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRecords page;
        std::string error;
        EXPECT_FALSE(SplitRecords(c.stream, c.count, page, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(Cipher, DerivesTheKnownKeyAndDecryptsTheKnownBlock) {
    const CipherKey key = DeriveKey("a");
    EXPECT_EQ(key[0], 0x7052A480u);
    EXPECT_EQ(key[1], 0x68DD1890u);
    EXPECT_EQ(key[2], 0xF1AB48A0u);
    EXPECT_EQ(key[3], 0x48DCF8A0u);

    // DecryptBlock gets a pointer and no length, and works in place, so the string must own all
    // the bytes it touches.
    std::string block = tps_test::ReadFixture("tps/encrypted-a.tps").substr(0, 64);
    // Checks the sample before decryption, so that a wrong fixture is not mistaken for a broken
    // cipher.
    ASSERT_EQ(block.substr(0, 4), "\xB4\xDC\x3C\x92");
    DecryptBlock(key, block.data());
    // The s suffix on the expected bytes is needed because they start with zeros; a plain literal
    // would compare as empty. The last two sit at 0x0E, where the damage tests break the
    // signature.
    EXPECT_EQ(block.substr(0, 16),
              "\x00\x00\x00\x00\x00\x02\x00\x06\x00\x00\x00\x06\x00\x00\x74\x4F"s);
}

// Both directions must agree, even for 0x81 and 0x9D, which the code page leaves undefined: they
// become U+0081 and U+009D and come back as the same bytes.
TEST(CodePage, ConvertsWindows1252ToUtf8AndBack) {
    struct Case {
        const char* name;
        std::string cp1252;
        std::string utf8;
    } const cases[] = {
        {"ascii", "C:\\PROY\\VENTAS.APP", "C:\\PROY\\VENTAS.APP"},
        {"latin-1 letters", "a\xF1o \xC1\xFC", "año Áü"},
        {"letters of 0x80..0x9F", "\x80\x8A\x9C\x9F", "€ŠœŸ"},
        {"undefined bytes become controls", "\x81\x9D", "\xC2\x81\xC2\x9D"},
        {"no-break space and y with diaeresis", "\xA0\xFF", "\xC2\xA0ÿ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
        std::string back;
        ASSERT_TRUE(Utf8ToCp1252(c.utf8, back));
        EXPECT_EQ(back, c.cp1252);
    }
    // Going back can fail where the other direction cannot, so Utf8ToCp1252 returns a flag and
    // gives its text through a parameter.
    std::string out;
    EXPECT_FALSE(Utf8ToCp1252("日本", out)) << "outside the code page";
    EXPECT_FALSE(Utf8ToCp1252("\xC3", out)) << "cut UTF-8";
    EXPECT_FALSE(Utf8ToCp1252("\xF0\x9F\x98\x80", out)) << "four-byte character";
}

// An owner that cannot be written in the code page is the caller's mistake, so it gives
// kInvalidArgument and not kCorrupt.
TEST(CodePage, AnOwnerOutsideTheCodePageIsRefused) {
    const platform::Result<TpsFile> file =
        TpsFile::FromBytes(tps_test::ReadFixture("tps/ENCRYPTED.TPS"), "ENCRYPTED", "日本");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.status().kind(), platform::StatusKind::kInvalidArgument);
}

}  // namespace
}  // namespace catalogue::tps::internal
