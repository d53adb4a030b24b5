// What the benchmarks share: running a command as a child of the benchmark, timing it and
// reading its peak memory, the median of their runs, and ending when a set-up step fails.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    double seconds = 0;
    long peak_kib = 0;  // ru_maxrss of the child
    int status = 0;     // exit status, or 128 + signal
};

// Ends the benchmark with status 2, saying why on standard error after the program's name.
[[noreturn]] void Die(const std::string& what);

// Replaces this process with `argv` (searched for in PATH when it has no slash); a command that
// cannot start ends the process with status 127.
[[noreturn]] void Exec(const std::vector<std::string>& argv);

// Runs `argv` in `folder` with standard output (and error, when `quiet`) sent to /dev/null,
// as a child of this process.
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  bool quiet);

// The middle value (of an even count, the mean of the two in the middle).
double Median(std::vector<double> values);

// The median of ours[i] / floor[i]: each run against the floor run beside it, so that a burst
// of load on the machine moves both sides of one ratio rather than one side of the medians.
double MedianRatio(const std::vector<double>& ours, const std::vector<double>& floor);

}  // namespace bench
