// The built program run as a scheduler would run it: exit status, files and log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runs.h"
#include "support/temp_working_folder.h"

namespace {

using testing_support::ProgramRun;
using testing_support::TempWorkingFolder;

struct Outcome {
    int exit_status = -1;
    std::string standard_error;
};

// This environment without any display (no X server, no Wayland, no Qt platform named), and
// with the variables `added`.
std::vector<std::string> WithoutDisplay(const std::vector<std::string>& added = {}) {
    std::vector<std::string> variables = added;
    for (const std::string& variable : testing_support::ThisEnvironment()) {
        if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
            variable.starts_with("QT_QPA_PLATFORM=")) {
            continue;
        }
        variables.push_back(variable);
    }
    return variables;
}

// An environment in which the window can show: Qt's offscreen platform, or on Windows the
// display that wine draws on (this environment's DISPLAY).
std::vector<std::string> WithADisplay() {
#ifdef _WIN32
    return testing_support::ThisEnvironment();
#else
    return WithoutDisplay({"QT_QPA_PLATFORM=offscreen"});
#endif
}

// Runs `program` in the current folder with `arguments` (as typed on a command line: the
// program splits its command line itself) and `environment` to its end.
Outcome RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
    Outcome outcome;
    {
        ProgramRun run(program, arguments, ".stderr", environment,
                       {.standard_output = {}, .arguments_as_typed = true});
        if (!run.started()) return outcome;
        outcome.exit_status = run.Wait();
    }
    outcome.standard_error = testing_support::ReadWholeFile(".stderr");
    std::filesystem::remove(".stderr");
    return outcome;
}

// Runs the program with `arguments`, without a display.
Outcome RunArcavex(const std::vector<std::string>& arguments) {
    return RunToEnd(ARCAVEX_BINARY, arguments, WithoutDisplay());
}

TEST(ArcavexCli, BackupSwitchRunsOnePassAndEnds) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/BACKUP"}, {"/backup"}, {"x,/Backup"}, {"a", "\"/BACKUP\""}}) {
        SCOPED_TRACE(arguments.back());
        TempWorkingFolder folder;
        folder.MakeFolder("BACKUPS");
        const Outcome outcome = RunArcavex(arguments);
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_EQ(outcome.standard_error, "");
        EXPECT_TRUE(folder.Exists("BACKUPS/config.tps"));
        EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[__Dont_Touch_Me__]\nSectors=0\n");
    }
}

// Standard error is text: its lines end as the system's text files do.
#ifdef _WIN32
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

// Where the window cannot start, the line that says why: without a display, or in a build
// that holds no window.
std::string WindowCannotStartLine() {
#if ARCAVEX_BUILD_WINDOW
    return std::string(
               "arcavex: the window needs a display and none was found; \"arcavex "
               "/BACKUP\" runs the unattended backup pass without one") +
           kLineEnd;
#else
    return std::string(
               "arcavex: this build has no window; \"arcavex /BACKUP\" runs the "
               "unattended backup pass") +
           kLineEnd;
#endif
}

TEST(ArcavexCli, WithoutTheSwitchAndWithoutADisplayOneLineSaysSoAndTheStatusIsTwo) {
#if defined(_WIN32) && ARCAVEX_BUILD_WINDOW
    // Windows always has a display; wine gives a program it starts its parent's X server,
    // whatever the environment handed to it says.
    GTEST_SKIP() << "no program started from here can be without a display";
#endif
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    const Outcome outcome = RunArcavex({"/BACKUP=yes", "-BACKUP"});
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.standard_error, WindowCannotStartLine());
    EXPECT_FALSE(folder.Exists("backups/config.tps"));
}

TEST(ArcavexCli, WithADisplayTheWindowOpensOnTheCatalogue) {
#if !ARCAVEX_BUILD_WINDOW
    GTEST_SKIP() << "this build holds no window";
#endif
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    ProgramRun run(ARCAVEX_BINARY, {}, testing_support::kNullDevice, WithADisplay());
    ASSERT_TRUE(run.started());
    // The window has opened once its settings row exists; it is still open then.
    bool opened = false;
    for (int tries = 0; tries < 300 && !opened; ++tries) {
        opened = folder.Exists("backups/config.tps") && folder.Exists("backups/ARCHIVOS.TPS");
        if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(run.KillIfRunning()) << "the program ended by itself";
    EXPECT_TRUE(opened);
}

TEST(ArcavexCli, AProgramWithoutItsWindowProgramBesideItSaysSoAndTheStatusIsTwo) {
#if !ARCAVEX_BUILD_WINDOW || defined(_WIN32)
    GTEST_SKIP() << "this build holds no window program to miss (on Windows it is linked in)";
#endif
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    folder.MakeFolder("alone");
    // The program's own file name, with the system's executable extension where it has one.
    const std::filesystem::path alone =
        folder.path() / "alone" / std::filesystem::path(ARCAVEX_BINARY).filename();
    std::filesystem::copy_file(ARCAVEX_BINARY, alone);
    std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
    const Outcome outcome =
        RunToEnd(alone.string(), {}, WithoutDisplay({"QT_QPA_PLATFORM=offscreen"}));
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.standard_error, "arcavex: the window cannot start: cannot start " +
                                          (folder.path() / "alone" / "arcavex-window").string() +
                                          ": No such file or directory\n");
    EXPECT_FALSE(folder.Exists("backups/config.tps"));
}

TEST(ArcavexCli, AFatalMessageGoesToStandardErrorWithANonzeroStatus) {
    TempWorkingFolder folder;  // no backup folder
    const Outcome outcome = RunArcavex({"/BACKUP"});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_NE(outcome.standard_error.find("File Creation Error: Error: ("), std::string::npos);
    EXPECT_NE(outcome.standard_error.find("creating config.  Press OK to end this application"),
              std::string::npos);
    EXPECT_FALSE(folder.Exists("backups"));
    // Schedulers often drop standard error: the log keeps the message too.
    EXPECT_NE(folder.ReadFile("ABCError.Log").find("creating config."), std::string::npos);
}

}  // namespace
