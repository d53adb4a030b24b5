// Programs started with posix_spawn, killed with SIGKILL and waited for with waitpid.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/program_runs.h"

extern char** environ;

namespace testing_support {
namespace {

// A program that a signal ended has no exit code of its own, so it gives -1; one that returns 3
// gives 3.
int ExitStatusOf(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

}  // namespace

const char kNullDevice[] = "/dev/null";

std::vector<std::string> ThisEnvironment() {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    return variables;
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& stderr_path, const std::vector<std::string>& environment,
                       const RunOptions& options) {
    // posix_spawn wants arrays of writable char pointers ended by a null, so the texts are copied
    // here. The pointers lead into these copies, which must not change or go away before the
    // spawn.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    envp.reserve(variables.size() + 1);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The numbers are the child's descriptors: 2 is its standard error, 1 its output, 0 its input.
    // Without an action for 1, the child inherits this process's output.
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (!options.standard_output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.standard_output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 0, kNullDevice, O_RDONLY, 0);
    pid_t pid = -1;
    // The program is taken as a path and not looked up in PATH. On failure process_ stays kNone,
    // so started() is false and the other methods have nothing to wait for or signal.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        process_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun() {
    if (started() && !ended_) KillIfRunning();
}

bool ProgramRun::HasEnded() {
    if (!started()) return true;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the program runs and its id once it has ended. That
    // second answer also frees the id for reuse, so ended_ keeps it from being waited for or
    // signalled again.
    if (!ended_ && waitpid(static_cast<pid_t>(process_), &status, WNOHANG) == process_) {
        Ended(ExitStatusOf(status));
    }
    return ended_;
}

bool ProgramRun::KillIfRunning() {
    // An end noticed here keeps its own exit status. If the program ends just after this check,
    // its id stays reserved until Wait collects it, so the signal cannot reach a different
    // process.
    if (HasEnded()) return false;
    kill(static_cast<pid_t>(process_), SIGKILL);
    Wait();
    return true;
}

void ProgramRun::AskToStop() {
    if (!HasEnded()) kill(static_cast<pid_t>(process_), SIGTERM);
}

void ProgramRun::AskToInterrupt() {
    if (!HasEnded()) kill(static_cast<pid_t>(process_), SIGINT);
}

int ProgramRun::Wait() {
    if (started() && !ended_) {
        int status = 0;
        // A signal handled by this process can interrupt the wait before the program has ended;
        // then it simply waits again.
        while (waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
        }
        Ended(ExitStatusOf(status));
    }
    return exit_status_;
}

}  // namespace testing_support
