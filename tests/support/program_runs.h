// Runs of a built program in the current working folder, started, killed and waited for as a
// scheduler (or the power switch) would: for the tests of crashes, overlapping passes, full
// disks and the command line. One file per system holds the system's side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The system's empty device ("/dev/null", "NUL"): output nobody reads.
extern const char kNullDevice[];

// The environment of this process, as "NAME=value" texts.
std::vector<std::string> ThisEnvironment();

struct RunOptions {
    // Where the program's standard output goes; this process's own when empty.
    std::string standard_output;
    // The arguments are pieces of a command line as a person types it, for a program that
    // splits its command line itself: on Windows they are joined with blanks as they are.
    // Otherwise (and always on POSIX) each reaches the program as one whole argument.
    bool arguments_as_typed = false;
};

// A program started in the current folder, its standard input from the empty device, its
// standard error to `stderr_path`, with `environment` ("NAME=value" texts).
class ProgramRun {
public:
    ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& stderr_path,
               const std::vector<std::string>& environment = ThisEnvironment(),
               const RunOptions& options = {});
    ~ProgramRun();  // kills the program when it still runs
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return process_ != kNone; }

    // True once the program has ended; never waits.
    bool HasEnded();

    // Kills the program when it is still running (SIGKILL; TerminateProcess on Windows), as
    // the power switch would end it, and waits for its end; true when it was still running.
    bool KillIfRunning();

#ifndef _WIN32
    // Sends SIGTERM, as a service manager stops a program, or SIGINT, as Ctrl+C does; neither
    // waits.
    void AskToStop();
    void AskToInterrupt();
#endif

    // Waits for the end; its exit status, or -1 when it was killed.
    int Wait();

private:
    static constexpr std::intptr_t kNone = -1;
    void Ended(int exit_status);

    std::intptr_t process_ = kNone;  // the process id, or the process's handle on Windows
    bool ended_ = false;
    int exit_status_ = -1;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace testing_support
