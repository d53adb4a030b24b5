/*
 * Finds programs along PATH and runs them from an argument vector, either as a child or in place
 * of this process. StartProgram reaps ended children, resolves the name through FindProgram and
 * spawns the result, while BecomeProgram does no lookup and hands its path straight to execv. Both
 * get their vector from ArgumentVector, whose pointers lead into a `words` vector that the caller
 * must keep alive until the system call is made.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/program_start.h"

extern char** environ;  // NOLINT: the process's environment, as POSIX names it

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // The type check is needed because directories usually carry the execute bit too; stat follows
    // links, so a link to a regular file passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Children that have ended are reaped as the next one starts, so that none stays a zombie
// for long; one still running is left alone.
void ReapEndedChildren() {
    // -1 asks for any child of this process, not just those started here. Both 0 (children still
    // running) and -1 (none left) end the loop.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// The argument vector of a program called `program` with `arguments`, pointing into `words`,
// which it fills.
std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  std::vector<std::string>& words) {
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // Pointers are taken only once `words` is complete, because a later growth could move the
    // strings and leave argv dangling.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::optional<std::string> FindProgram(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        const std::string path(name);
        return IsExecutableFile(path) ? std::optional(path) : std::nullopt;
    }
    const char* search = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): one thread
    const std::string_view folders = search ? search : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // "<=" lets an empty last entry count as the current folder: for "/bin:" the second round
    // starts at 5, the size, and tries "./name"; start then becomes 6 and the loop ends.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string_view::npos) end = folders.size();
        const std::string_view folder = folders.substr(start, end - start);
        const std::string candidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + std::string(name);
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

Status StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    ReapEndedChildren();
    const std::optional<std::string> path = FindProgram(program);
    if (!path) return Status::NotFound("cannot find the program", program);
    std::vector<std::string> words;
    const std::vector<char*> argv = ArgumentVector(*path, arguments, words);
    pid_t child = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int error = ::posix_spawn(&child, path->c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        return Status::IoError("cannot start the program: " + std::string(std::strerror(error)),
                               *path);
    }
    return Status::Ok();
}

Status BecomeProgram(const std::string& program, const std::string& called,
                     const std::vector<std::string>& arguments) {
    std::vector<std::string> words;
    const std::vector<char*> argv = ArgumentVector(called, arguments, words);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv failed; errno is saved first, since building the message could
    // change it.
    const int error = errno;
    return Status::IoError("cannot start " + program + ": " + std::strerror(error), program);
}

}  // namespace platform
