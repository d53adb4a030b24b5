/*
 * Forks a command, times it from just before the fork until it is reaped, and reduces series of
 * such timings to medians and paired ratios.
 */
#include "child_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench {

void Die(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    std::exit(2);
}

void Exec(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow argv's strings, which must stay alive until execvp; it takes char* but
    // does not modify them.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the stdio buffers inherited through fork, which exit would flush a second time.
    _exit(127);
}

ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  bool quiet) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (quiet) dup2(null, STDERR_FILENO);
        Exec(argv);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports this child's own usage, whereas getrusage(RUSAGE_CHILDREN) would give the
    // largest peak among all children reaped so far.
    if (wait4(pid, &status, 0, &usage) != pid) Die("wait4 failed");
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kib = usage.ru_maxrss;
    // A child killed by SIGKILL (9) yields 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Needs at least one value; sorted {1, 2, 4, 9} gives (2 + 4) / 2 = 3.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianRatio(const std::vector<double>& ours, const std::vector<double>& floor) {
    std::vector<double> ratios;
    // Runs without a partner in the shorter list are left out.
    for (std::size_t i = 0; i < std::min(ours.size(), floor.size()); ++i)
        ratios.push_back(ours[i] / floor[i]);
    return Median(std::move(ratios));
}

}  // namespace bench
