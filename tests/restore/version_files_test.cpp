// Taking a version out of the backup folder: the name proposed for it, and the program's own
// comparison of two files (lines of text, or bytes).
#include "restore/version_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "restore/file_comparison.h"
#include "support/temp_working_folder.h"

namespace restore {
namespace {

// SaveNameOf drops the folder and a leading stamp of six digits, a dash, four digits, an optional
// "~2" and a dash. Only that prefix goes: the dash inside "MI ARCHIVO-1.TXT" stays, while the
// blanks at its end are dropped. "1407-" is too short to be a stamp, so that name comes back
// whole.
TEST(SaveNameOfTest, DropsTheStampAndKeepsANameWithoutOne) {
    EXPECT_EQ(SaveNameOf(".\\BACKUPS\\140705-0930-VENTAS.APP"), "VENTAS.APP");
    EXPECT_EQ(SaveNameOf(".\\BACKUPS\\140705-0930~2-VENTAS.APP"), "VENTAS.APP");
    EXPECT_EQ(SaveNameOf(".\\BACKUPS\\140705-0930-MI ARCHIVO-1.TXT  "), "MI ARCHIVO-1.TXT");
    EXPECT_EQ(SaveNameOf(".\\BACKUPS\\A1"), "A1");
    EXPECT_EQ(SaveNameOf(".\\BACKUPS\\1407-VENTAS.APP"), "1407-VENTAS.APP");
}

constexpr LineMark kSame = LineMark::kSame;
constexpr LineMark kRemoved = LineMark::kRemoved;
constexpr LineMark kAdded = LineMark::kAdded;

// Where a line was replaced, the removed line comes before the added one: "b" turned into "x"
// gives "b" removed, then "x" added.
TEST(DiffLinesTest, GivesAShortestScriptInTheOrderOfTheLines) {
    struct Case {
        std::vector<std::string> first, second;
        std::vector<DiffLine> lines;
    };
    // The case from a,b,c,d to b,c,e,d needs two edits, "a" out and "e" in. Comparing position by
    // position would mark three of the four lines as changed.
    const Case cases[] = {
        {{}, {}, {}},
        {{"a"}, {"a"}, {{kSame, "a"}}},
        {{}, {"a", "b"}, {{kAdded, "a"}, {kAdded, "b"}}},
        {{"a", "b"}, {}, {{kRemoved, "a"}, {kRemoved, "b"}}},
        {{"a", "b", "c"},
         {"a", "x", "c"},
         {{kSame, "a"}, {kRemoved, "b"}, {kAdded, "x"}, {kSame, "c"}}},
        {{"a", "b", "c", "d"},
         {"b", "c", "e", "d"},
         {{kRemoved, "a"}, {kSame, "b"}, {kSame, "c"}, {kAdded, "e"}, {kSame, "d"}}},
        {{"x", "a", "y", "b"},
         {"a", "z", "b", "w"},
         {{kRemoved, "x"},
          {kSame, "a"},
          {kRemoved, "y"},
          {kAdded, "z"},
          {kSame, "b"},
          {kAdded, "w"}}},
    };
    for (const Case& c : cases) {
        const std::optional<std::vector<DiffLine>> lines = DiffLines(c.first, c.second);
        // The loop must stop here on an empty result, because the next line dereferences it.
        ASSERT_TRUE(lines);
        EXPECT_EQ(*lines, c.lines);
    }
}

// The two texts share no line, so the shortest script removes every line of one and adds every
// line of the other: twice kMostLineEdits edits. The answer is then an empty optional, not a
// partial script.
TEST(DiffLinesTest, GivesUpOnTextsThatNeedTooManyEdits) {
    std::vector<std::string> first, second;
    for (int i = 0; i < kMostLineEdits; ++i) {
        first.push_back("a" + std::to_string(i));
        second.push_back("b" + std::to_string(i));
    }
    EXPECT_FALSE(DiffLines(first, second));
}

class CompareFilesTest : public ::testing::Test {
protected:
    // The named file need not exist, which the check of a missing file relies on.
    std::string Path(const char* name) { return (folder_.path() / name).string(); }
    testing_support::TempWorkingFolder folder_;
};

TEST_F(CompareFilesTest, TwoSmallTextFilesGiveTheirLinesMarked) {
    // The files also differ in their line ends, and B has none after its last line. Neither counts
    // as a difference, so only the second line is marked.
    folder_.WriteFile("A.TXT", "uno\r\ndos\r\ntres\r\n");
    folder_.WriteFile("B.TXT", "uno\ndos y medio\ntres");
    const platform::Result<FileComparison> compared = CompareFiles(Path("A.TXT"), Path("B.TXT"));
    ASSERT_TRUE(compared.ok());
    EXPECT_TRUE(compared->as_text);
    EXPECT_FALSE(compared->equal);
    EXPECT_EQ(compared->lines,
              (std::vector<DiffLine>{
                  {kSame, "uno"}, {kRemoved, "dos"}, {kAdded, "dos y medio"}, {kSame, "tres"}}));
}

TEST_F(CompareFilesTest, OtherFilesGiveTheirSizesAndTheFirstOffsetWhereTheyDiffer) {
    // The length is given because the literal holds a zero byte; without it the string would end
    // there and be just "ab".
    folder_.WriteFile("A.BIN", std::string("ab\0cdef", 7));
    folder_.WriteFile("B.BIN", std::string("ab\0cXef!", 8));
    folder_.WriteFile("C.BIN", std::string("ab\0c", 4));
    platform::Result<FileComparison> compared = CompareFiles(Path("A.BIN"), Path("B.BIN"));
    ASSERT_TRUE(compared.ok());
    EXPECT_FALSE(compared->as_text);
    EXPECT_FALSE(compared->equal);
    EXPECT_EQ(compared->first_size, 7U);
    EXPECT_EQ(compared->second_size, 8U);
    // Offsets count from zero: a, b, the zero byte and c agree at 0 to 3, and "d" meets "X" at 4.
    EXPECT_EQ(compared->first_difference, 4U);
    compared = CompareFiles(Path("A.BIN"), Path("C.BIN"));  // one is the other's beginning
    // All 4 bytes of C match, so the difference is placed where the shorter file ends, at offset
    // 4.
    EXPECT_EQ(compared->first_difference, 4U);
    compared = CompareFiles(Path("A.BIN"), Path("A.BIN"));
    EXPECT_TRUE(compared->equal);
    // Equal files have no such offset, and the optional stays empty rather than holding 0, which
    // would mean the first byte.
    EXPECT_FALSE(compared->first_difference);
    EXPECT_FALSE(CompareFiles(Path("A.BIN"), Path("NONE")).ok());
}

}  // namespace
}  // namespace restore
