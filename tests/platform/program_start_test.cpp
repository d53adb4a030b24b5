// Starting another program: its arguments arrive exactly as given, with no shell between (a
// recording program writes down what it received), a missing program is reported, and the
// Windows command line splits back into the arguments it was made from.
#include "platform/program_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

TEST(WindowsCommandLineTest, QuotesEachArgumentSoThatItSplitsBackWhole) {
    struct Case {
        std::string argument;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"two words", R"("two words")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\folder\)", R"("C:\folder\\")"},  // a last backslash would escape the quote
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\b)", R"("a\\b")"},  // backslashes before no quote stay as they are
        {"x; del *.* & echo $(y) ñ", "\"x; del *.* & echo $(y) ñ\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsCommandLine("C:\\P\\diff.exe", {c.argument}),
                  "\"C:\\P\\diff.exe\" " + c.quoted)
            << c.argument;
    }
    EXPECT_EQ(WindowsCommandLine("p", {"a", "b c"}), R"("p" "a" "b c")");
}

TEST(StartProgramTest, AMissingProgramIsReportedAndNothingStarts) {
    const Status started = StartProgram("no-such-program-arcavex-xyz", {"a"});
    EXPECT_EQ(started.kind(), StatusKind::kNotFound);
    EXPECT_FALSE(FindProgram("no-such-program-arcavex-xyz"));
    EXPECT_FALSE(FindProgram(""));
}

// The arguments the recording program wrote down in `record` (then removed).
std::vector<std::string> RecordedArguments(const std::filesystem::path& record) {
    std::ifstream in(record, std::ios::binary);
    std::vector<std::string> received;
    for (std::string line; std::getline(in, line);) received.push_back(line);
    in.close();
    std::filesystem::remove(record);
    return received;
}

TEST(StartProgramTest, TheProgramGetsEveryArgumentAsGivenWithNoShell) {
    namespace fs = std::filesystem;
    const fs::path record = fs::temp_directory_path() / ("start-" + std::to_string(std::rand()));
#ifdef _WIN32
    _putenv_s("ARCAVEX_RECORDED_ARGUMENTS", record.string().c_str());
#else
    setenv("ARCAVEX_RECORDED_ARGUMENTS", record.c_str(), 1);
#endif
    const std::vector<std::string> arguments = {
        "two words", R"(say "hi")", R"(C:\folder\)", "a;b", "$(echo x) `y` *", "ñandú €", ""};
    ASSERT_TRUE(StartProgram(ARCAVEX_ARGUMENT_RECORDER, arguments).ok());
    for (int waited = 0; waited < 300 && !fs::exists(record); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(RecordedArguments(record), arguments);
}

#ifndef _WIN32
TEST(BecomeProgramTest, TheProcessBecomesTheProgramWithEveryArgumentAsGiven) {
    namespace fs = std::filesystem;
    const fs::path record = fs::temp_directory_path() / ("become-" + std::to_string(getpid()));
    setenv("ARCAVEX_RECORDED_ARGUMENTS", record.c_str(), 1);
    const std::vector<std::string> arguments = {"two words", "a;b", "$(echo x) *", "ñandú", ""};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)BecomeProgram(ARCAVEX_ARGUMENT_RECORDER, "arcavex", arguments);
        _exit(99);  // only when it could not
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(RecordedArguments(record), arguments);
}

TEST(BecomeProgramTest, AMissingProgramIsReportedAndThisProcessGoesOn) {
    const Status became = BecomeProgram("/no/such/folder/arcavex-window", "arcavex", {"x"});
    EXPECT_EQ(became.kind(), StatusKind::kIoError);
    EXPECT_EQ(became.message(),
              "cannot start /no/such/folder/arcavex-window: No such file or directory");
}
#endif

}  // namespace
}  // namespace platform
