// The other user on POSIX: a forked child, as "nobody" when this process is root, whose body's
// text comes back through a pipe.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/another_user.h"

namespace testing_support {

namespace fs = std::filesystem;

// The child runs the body and writes its text to the pipe; the parent reads to the end of the
// pipe, collects the exit status and returns the text only if that status is 0. Text from a child
// that ended any other way is dropped.
std::optional<std::string> AsAnotherUser(const std::function<std::string()>& body,
                                         std::string& why_not) {
    constexpr uid_t kNobody = 65534;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        why_not = std::string("no pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child < 0) {
        why_not = std::string("no child process: ") + std::strerror(errno);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        // The child only writes, so it gives up the reading end.
        close(pipe_ends[0]);
        constexpr int kCannotDrop = 2;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups or group id. The supplementary groups go too, or the child would keep root's
        // access through them.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(kCannotDrop);
        }
        const std::string seen = body();
        std::size_t written = 0;
        while (written < seen.size()) {
            // A pipe may take fewer bytes than offered, so the loop goes on from what was written.
            const ssize_t n = write(pipe_ends[1], seen.data() + written, seen.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        _exit(0);  // nothing of the test program's own runs again in the child
    }
    // Without this the parent would itself hold a writing end open, and the read below would never
    // see the end of the pipe.
    close(pipe_ends[1]);
    std::string seen;
    char buffer[4096];
    ssize_t n = 0;
    // Read before waiting: a child whose text is larger than the pipe holds blocks until someone
    // reads it, and would never exit if the parent waited first.
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Status 2 is the child's kCannotDrop, whose name is not in scope here; the two must stay
    // equal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why_not = WIFEXITED(status) && WEXITSTATUS(status) == 2
                      ? "root's rights could not be given up for nobody's (no CAP_SETUID)"
                      : "the other user's process did not end normally";
        return std::nullopt;
    }
    return seen;
}

// Folders also get the execute bit, without which another user could not enter them; files get
// only read and write. Folders above this one keep their permissions.
void OpenToEveryUser(const fs::path& folder) {
    fs::permissions(folder, fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        fs::permissions(entry.path(), entry.is_directory()
                                          ? fs::perms::all
                                          : fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::group_write |
                                                fs::perms::others_read | fs::perms::others_write);
    }
}

// Replaces the whole mode with 0444. Root may still write such a file on POSIX, so a test has to
// try it through AsAnotherUser.
void MakeReadOnly(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace testing_support
