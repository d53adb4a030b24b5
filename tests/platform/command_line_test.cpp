#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "platform/command_line_internal.h"

namespace platform {
namespace {

constexpr char kProgram[] = "/opt/arcavex/bin/arcavex";

TEST(SplitCommandLine, FollowsTheRuntimesRules) {
    struct Case {
        const char* name;
        const char* line;
        std::vector<std::string> parameters;
    } const cases[] = {
        {"blanks separate", "  a  b\tc", {"a", "b", "c"}},
        {"one comma separates", "a,b , c", {"a", "b", "c"}},
        {"two commas make an empty parameter", "a,,b", {"a", "", "b"}},
        {"quotes keep blanks and commas", "\"a b,c\" d", {"a b,c", "d"}},
        {"quotes inside a parameter", "x\"y z\"w", {"xy zw"}},
        {"doubled quotes are one quote", "a\"\"b \"c\"\"d\"", {"a\"b", "c\"d"}},
        {"every blank character separates", "a\nb\vc\fd\re", {"a", "b", "c", "d", "e"}},
        {"nothing", "   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitCommandLine(c.line), c.parameters);
    }
}

TEST(CommandLineHasSwitch, FindsBackupAnywhereAndNothingElse) {
    const std::string program = std::string("\"") + kProgram + "\"";
    struct Case {
        const char* name;
        std::string line;
        bool unattended;
    } const cases[] = {
        {"alone", program + " /BACKUP", true},
        {"lower case", program + " /backup", true},
        {"mixed case", program + " /BaCkUp", true},
        {"among others", program + " x /Backup y", true},
        {"right after a comma", program + " x,/backup", true},
        {"inside quotes", program + " \"/BACKUP\"", true},
        {"no program path at all", "/BACKUP", true},
        {"no parameters", program, false},
        {"followed by a value", program + " /BACKUP=1", false},
        {"further letters", program + " /BACKUPS", false},
        {"the word alone", program + " BACKUP", false},
        {"a hyphen instead of the slash", program + " -BACKUP", false},
        {"a blank after the slash", program + " / BACKUP", false},
        {"quoted with a blank", program + " \"/BACKUP \"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandLineHasSwitch(c.line, kProgram, "/BACKUP"), c.unattended);
    }
}

TEST(CommandLineHasSwitch, LeavesOutTheProgramPathOnlyWhenItNamesTheProgram) {
    // A program file called "/BACKUP" is the pathological case that shows the rule; the system's
    // executable extension is what a first parameter without one is compared with.
    const std::string program = std::string("/BACKUP") + kExecutableExtension;
    EXPECT_FALSE(CommandLineHasSwitch("/BACKUP", program, "/BACKUP"));
    EXPECT_FALSE(CommandLineHasSwitch("/backup x", program, "/BACKUP"));
    EXPECT_TRUE(CommandLineHasSwitch("/backup /BACKUP", program, "/BACKUP"));
    EXPECT_TRUE(CommandLineHasSwitch("/other /BACKUP", program, "/BACKUP"));
}

// On POSIX the line is built from the arguments; Windows gives the line the program was
// started with, which the next test reads.
#ifndef _WIN32
TEST(ProcessCommandLine, QuotesTheProgramAndJoinsTheArgumentsAsTheyAre) {
    const char* const argv[] = {"arcavex", "x,/backup", "a b"};
    const std::string line = ProcessCommandLine(3, argv);
    EXPECT_EQ(line, "\"" + ProgramFile() + "\" x,/backup a b");
    EXPECT_TRUE(CommandLineHasSwitch(line, ProgramFile(), "/BACKUP"));
    const std::vector<std::string> parameters = SplitCommandLine(line);
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_EQ(parameters[0], ProgramFile());
}
#else
TEST(ProcessCommandLine, IsTheLineTheProgramWasStartedWithItsFileFirst) {
    const std::string line = ProcessCommandLine(0, nullptr);
    const std::vector<std::string> parameters = SplitCommandLine(line);
    ASSERT_FALSE(parameters.empty()) << line;
    // The first parameter names this program's file, so it is never taken for a switch even
    // when compared with itself; what follows it is.
    EXPECT_FALSE(CommandLineHasSwitch(line, ProgramFile(), parameters[0])) << line;
    EXPECT_TRUE(CommandLineHasSwitch(line + " /backup", ProgramFile(), "/BACKUP")) << line;
    EXPECT_FALSE(CommandLineHasSwitch(line, ProgramFile(), "/BACKUP")) << line;
}
#endif

}  // namespace
}  // namespace platform
