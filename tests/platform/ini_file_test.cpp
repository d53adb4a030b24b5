/*
 * Runs the INI reader and writer, and the manager built on it, against real files in a temporary
 * working folder. Most checks compare the file's complete bytes, so a lost comment, a changed line
 * end or an added line fails them. Paths such as "./ARCAVEX.INI" are relative, so a test makes its
 * TempWorkingFolder before it opens the file. Where even a rewrite with equal bytes would be
 * wrong, Untouched also watches the modification time; it has to be built after the file is set up
 * and before the code under test runs.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/ini_manager.h"
#include "support/another_user.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"

namespace platform {
namespace {

using testing_support::TempWorkingFolder;

TEST(IniFile, AMissingFileReadsAsEmptyAndTheFirstWriteCreatesIt) {
    TempWorkingFolder folder;
    IniFile ini("./ARCAVEX.INI");
    EXPECT_EQ(ini.Read("Main", "XPos", "none"), "none");
    // A read that falls back to its default must not create the file as a side effect.
    EXPECT_FALSE(folder.Exists("ARCAVEX.INI"));
    ini.Write("Main", "XPos", "12");
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[Main]\nXPos=12\n");
}

TEST(IniFile, NamesIgnoreLetterCaseAndOtherLinesStayAsTheyWere) {
    TempWorkingFolder folder;
    // The text mixes a comment above the first section, a lower-case header, spaces around "=" and
    // after the value, and a blank line between sections, so both the parsing and the keeping of
    // lines are tried.
    const std::string before =
        "; kept comment\r\n[main]\r\nxpos = 5 \r\nWidth=100\r\n\r\n[Other]\r\nKey=Value\r\n";
    folder.WriteFile("ARCAVEX.INI", before);
    IniFile ini("./ARCAVEX.INI");
    // The last row asks for a key that does exist, but under [main]: a value is never borrowed
    // from another section.
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    } const cases[] = {
        {"exact names", "main", "xpos", "5"},
        {"other case", "MAIN", "XPOS", "5"},
        {"another section", "other", "KEY", "Value"},
        {"missing key", "Main", "Height", "default"},
        {"missing section", "confirmar", "XPos", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ini.Read(c.section, c.key, "default"), c.value);
    }
    // The three writes take the three ways in: a line replaced, a key added to a section already
    // there, and a section added at the end.
    ini.Write("MAIN", "XPOS", "7");
    ini.Write("Main", "Height", "50");
    ini.Write("confirmar", "Maximize", "No");
    // The replaced line takes the key's spelling from the write and loses its spaces, while the
    // header stays "[main]". Height lands after Width and before the blank line, and the added
    // lines end in "\r\n" like the rest.
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"),
              "; kept comment\r\n[main]\r\nXPOS=7\r\nWidth=100\r\nHeight=50\r\n\r\n[Other]\r\n"
              "Key=Value\r\n[confirmar]\r\nMaximize=No\r\n");
}

TEST(IniFile, AFailedWriteIsSilentAndChangesNothing) {
    TempWorkingFolder folder;
    folder.MakeFolder("ARCAVEX.INI");  // a folder where the file should be
    IniFile ini("./ARCAVEX.INI");
    ini.Write("Main", "XPos", "1");
    EXPECT_EQ(ini.Read("Main", "XPos", "none"), "none");
    // Tree lists files and not folders, so the empty string means that no temporary was left
    // either.
    EXPECT_EQ(folder.Tree(), "");
}

// The file's bytes and modification time, to show that nothing wrote it.
struct Untouched {
    // The time is moved far back first, so that a write made within the same second as the setup
    // still shows. The folder is held by reference and must outlive this object.
    explicit Untouched(const TempWorkingFolder& folder) : folder_(folder) {
        testing_support::SetModifiedSeconds(folder.path() / "ARCAVEX.INI", kLongAgo);
        bytes_ = folder.ReadFile("ARCAVEX.INI");
    }
    ::testing::AssertionResult Holds() const {
        std::int64_t seconds = 0;
        if (!testing_support::ModifiedSeconds(folder_.path() / "ARCAVEX.INI", seconds)) {
            return ::testing::AssertionFailure() << "the file is gone";
        }
        // The time is what catches a rewrite with the very same bytes, which the comparison below
        // would let through.
        if (seconds != kLongAgo) return ::testing::AssertionFailure() << "the file was written";
        if (folder_.ReadFile("ARCAVEX.INI") != bytes_) {
            return ::testing::AssertionFailure() << "the bytes changed";
        }
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr std::int64_t kLongAgo = 1'000'000'000;
    const TempWorkingFolder& folder_;
    std::string bytes_;
};

// In the last two cases a rewrite would not be harmless: it would tidy the spacing or add the
// missing line end, though the value is the same.
TEST(IniFile, AWriteThatChangesNoValueLeavesTheFileUntouched) {
    struct Case {
        const char* name;
        const char* file;
        const char* section;
        const char* key;
        const char* value;
    } const cases[] = {
        {"the same value", "[Main]\nXPos=5\n", "Main", "XPos", "5"},
        {"the same value, written otherwise", "[main]\r\n xpos = 5 \r\n", "MAIN", "XPOS", "5"},
        {"a last line without its line end", "[Main]\nMaximize=No", "Main", "Maximize", "No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("ARCAVEX.INI", c.file);
        const Untouched untouched(folder);
        IniFile("./ARCAVEX.INI").Write(c.section, c.key, c.value);
        EXPECT_TRUE(untouched.Holds());
    }
}

TEST(IniFile, AFileLargerThanAMebibyteIsLeftAsItIsAndReadsAsEmpty) {
    TempWorkingFolder folder;
    std::string big = "[Main]\nXPos=5\n";
    // The setting stays at the front and the rest is one long comment line, so a reader that took
    // only the part within the limit would find XPos=5 instead of the default.
    big.resize(kMostIniBytes + 1, ';');
    folder.WriteFile("ARCAVEX.INI", big);
    const Untouched untouched(folder);
    IniFile ini("./ARCAVEX.INI");

    EXPECT_EQ(ini.Usable().kind(), StatusKind::kInvalidArgument);
    EXPECT_NE(ini.Usable().message().find("larger than 1 MiB"), std::string::npos);
    EXPECT_EQ(ini.Read("Main", "XPos", "none"), "none");
    ini.Write("Main", "XPos", "7");
    // Closing a manager normally writes its bookkeeping section; on a file that is not usable it
    // must leave that out.
    IniManager manager("./ARCAVEX.INI");
    EXPECT_FALSE(manager.usable().ok());
    manager.Close();
    EXPECT_TRUE(untouched.Holds());

    // One byte less is an INI file like any other.
    big.resize(kMostIniBytes);
    folder.WriteFile("ARCAVEX.INI", big);
    // This is the same IniFile that refused the larger file, so the size is looked at anew and not
    // remembered from before.
    EXPECT_TRUE(ini.Usable().ok());
    EXPECT_EQ(ini.Read("Main", "XPos", "none"), "5");
}

#ifndef _WIN32  // a file this user may write but not read: a mode, as another user
TEST(IniFile, AFileThisUserCannotReadIsNeverReplaced) {
    TempWorkingFolder folder;
    const std::string ini = "[Main]\nMaximize=No\nXPos=10\n";
    folder.WriteFile("ARCAVEX.INI", ini);
    testing_support::OpenToEveryUser(folder.path());
    // Everyone may write and nobody may read, so the system itself would let a write through.
    // Taking the unreadable file for an empty one would then lose Maximize=No.
    std::filesystem::permissions(folder.path() / "ARCAVEX.INI",
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write);
    std::string why_not;
    // Both findings travel back in one string. No value means that the other user could not be
    // used here, and the test is skipped with the reason.
    const std::optional<std::string> seen = testing_support::AsAnotherUser(
        [] {
            IniManager manager("./ARCAVEX.INI");
            manager.file().Write("Main", "XPos", "12");
            manager.Close();
            const Status usable = manager.usable();
            return std::string(usable.kind() == StatusKind::kIoError ? "cannot be read"
                                                                     : "readable") +
                   ", reads " + manager.file().Read("Main", "XPos", "nothing");
        },
        why_not);
    if (!seen) GTEST_SKIP() << why_not;
    EXPECT_EQ(*seen, "cannot be read, reads nothing");
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), ini);
}
#endif

TEST(IniManager, WritesItsBookkeepingSectionWhenItCloses) {
    TempWorkingFolder folder;
    folder.WriteFile("ARCAVEX.INI", "[Main]\nMaximize=No\n");
    IniManager manager("./ARCAVEX.INI");
    // Opening the manager alone writes nothing; the section appears only with Close.
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[Main]\nMaximize=No\n");
    manager.Close();
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"),
              "[Main]\nMaximize=No\n[__Dont_Touch_Me__]\nSectors=0\n");
}

TEST(IniManager, KeepsTheItemsItFoundWhenItCloses) {
    TempWorkingFolder folder;
    // The count agrees with the items that follow, so what Close writes must come out as the same
    // bytes.
    const std::string ini = "[__Dont_Touch_Me__]\nSectors=2\nSectors_1=a\nSectors_2=b\n";
    folder.WriteFile("ARCAVEX.INI", ini);
    IniManager manager("./ARCAVEX.INI");
    manager.Close();
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), ini);
}

// Each count must be taken as 0, not cut to a limit or read as far as it makes sense: "2abc" is
// not 2, although two items do follow. Close then writes Sectors=0 and leaves the item lines in
// place.
TEST(IniManager, ADamagedItemCountMeansNoItems) {
    const std::string items = "Sectors_1=a\nSectors_2=b\n";
    struct Case {
        const char* name;
        const char* count;
    } const cases[] = {
        {"four thousand million", "4000000000"},
        {"past the largest number", "99999999999999999999999"},
        {"one more than a thousand", "1001"},
        {"negative", "-1"},
        {"a number with more after it", "2abc"},
        {"no number", "many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("ARCAVEX.INI",
                         "[__Dont_Touch_Me__]\nSectors=" + std::string(c.count) + "\n" + items);
        IniManager manager("./ARCAVEX.INI");
        manager.Close();
        EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[__Dont_Touch_Me__]\nSectors=0\n" + items);
    }
}

}  // namespace
}  // namespace platform
