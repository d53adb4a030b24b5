// The built program run as a scheduler would run it: exit status, files and log.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_working_folder.h"

extern char** environ;

namespace {

using testing_support::TempWorkingFolder;

struct Outcome {
    int exit_status = -1;
    std::string standard_error;
};

// The environment without any display: no X server, no Wayland, no Qt platform named.
std::vector<char*> WithoutDisplay() {
    std::vector<char*> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            text.rfind("QT_QPA_PLATFORM=", 0) == 0) {
            continue;
        }
        variables.push_back(*variable);
    }
    variables.push_back(nullptr);
    return variables;
}

// Runs the program in the current folder with `arguments`, standard error to a file, without
// a display.
Outcome RunArcavex(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{ARCAVEX_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, ".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    Outcome outcome;
    std::vector<char*> environment = WithoutDisplay();
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) {
        return outcome;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(".stderr");
    std::ostringstream text;
    text << in.rdbuf();
    outcome.standard_error = text.str();
    unlink(".stderr");
    return outcome;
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

TEST(ArcavexCli, WithoutTheSwitchAndWithoutADisplayOneLineSaysSoAndTheStatusIsTwo) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    const Outcome outcome = RunArcavex({"/BACKUP=yes", "-BACKUP"});
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.standard_error,
              "arcavex: the window needs a display and none was found; \"arcavex /BACKUP\" runs "
              "the unattended backup pass without one\n");
    EXPECT_FALSE(folder.Exists("backups/config.tps"));
}

TEST(ArcavexCli, WithADisplayTheWindowOpensOnTheCatalogue) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    std::vector<char*> environment = WithoutDisplay();
    std::string offscreen = "QT_QPA_PLATFORM=offscreen";
    environment.insert(environment.begin(), offscreen.data());
    std::string program = ARCAVEX_BINARY;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The window has opened once its settings row exists; it is still open then.
    bool opened = false;
    for (int tries = 0; tries < 300 && !opened; ++tries) {
        opened = folder.Exists("backups/config.tps") && folder.Exists("backups/ARCHIVOS.TPS");
        if (!opened) usleep(50'000);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the program ended by itself";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    EXPECT_TRUE(opened);
}

TEST(ArcavexCli, AProgramWithoutItsWindowModuleSaysSoAndTheStatusIsTwo) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    folder.MakeFolder("alone");
    std::filesystem::copy_file(ARCAVEX_BINARY, folder.path() / "alone" / "arcavex");
    std::filesystem::permissions(folder.path() / "alone" / "arcavex",
                                 std::filesystem::perms::owner_all);
    const std::string program = (folder.path() / "alone" / "arcavex").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> environment = WithoutDisplay();
    std::string offscreen = "QT_QPA_PLATFORM=offscreen";
    environment.insert(environment.begin(), offscreen.data());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, ".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(folder.ReadFile(".stderr").rfind("arcavex: the window cannot start: cannot load ", 0),
              0u)
        << folder.ReadFile(".stderr");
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
