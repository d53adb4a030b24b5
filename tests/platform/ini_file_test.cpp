#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ini_manager.h"
#include "support/temp_working_folder.h"

namespace platform {
namespace {

using testing_support::TempWorkingFolder;

TEST(IniFile, AMissingFileReadsAsEmptyAndTheFirstWriteCreatesIt) {
    TempWorkingFolder folder;
    IniFile ini("./ARCAVEX.INI");
    EXPECT_EQ(ini.Read("Main", "XPos", "none"), "none");
    EXPECT_FALSE(folder.Exists("ARCAVEX.INI"));
    ini.Write("Main", "XPos", "12");
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[Main]\nXPos=12\n");
}

TEST(IniFile, NamesIgnoreLetterCaseAndOtherLinesStayAsTheyWere) {
    TempWorkingFolder folder;
    const std::string before =
        "; kept comment\r\n[main]\r\nxpos = 5 \r\nWidth=100\r\n\r\n[Other]\r\nKey=Value\r\n";
    folder.WriteFile("ARCAVEX.INI", before);
    IniFile ini("./ARCAVEX.INI");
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
    ini.Write("MAIN", "XPOS", "7");
    ini.Write("Main", "Height", "50");
    ini.Write("confirmar", "Maximize", "No");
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
    EXPECT_EQ(folder.Tree(), "");
}

TEST(IniManager, WritesItsBookkeepingSectionWhenItCloses) {
    TempWorkingFolder folder;
    folder.WriteFile("ARCAVEX.INI", "[Main]\nMaximize=No\n");
    IniManager manager("./ARCAVEX.INI");
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[Main]\nMaximize=No\n");
    manager.Close();
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"),
              "[Main]\nMaximize=No\n[__Dont_Touch_Me__]\nSectors=0\n");
}

TEST(IniManager, KeepsTheItemsItFoundWhenItCloses) {
    TempWorkingFolder folder;
    const std::string ini = "[__Dont_Touch_Me__]\nSectors=2\nSectors_1=a\nSectors_2=b\n";
    folder.WriteFile("ARCAVEX.INI", ini);
    IniManager manager("./ARCAVEX.INI");
    manager.Close();
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), ini);
}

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
