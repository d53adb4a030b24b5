// Measures the resident mode of the real program (`arcavex /WATCH`, run as a child in a scratch
// working folder of 10,000 watched files in 100 folders, all stored already):
//
//   idle CPU time    user + system time the child spends over 60 s in which nothing changes,
//                    and how often it woke (voluntary context switches); target: none beyond
//                    the waits themselves
//   memory           resident and peak resident memory, after the start pass; target 32 MiB
//   save to row      from the write of a save to its HISTORIAL row, with the default settle
//                    time (2 s), median of 5 saves; and the part of it beyond the settle time
//
// It reports; it never fails on a missed target.
//
//   watch_bench [--arcavex PATH] [--scratch DIR] [--idle SECONDS] [--files N] [--polling yes]
//
// With --polling yes the watch looks at sizes and times (WatchPolling=Yes, every 5 s) instead of
// being told of changes: the cost of the fallback.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/tables.h"
#include "child_run.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "seed_rows.h"

namespace {

namespace fs = std::filesystem;
using bench::Die;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 100;

struct Options {
    std::string arcavex = "build/arcavex";
    fs::path scratch = fs::temp_directory_path();
    int idle_seconds = 60;
    int files = 10000;
    bool polling = false;
};

// Every source file, written, and its watched row recorded as copied in that state; the backup
// folder and its catalogue made by the library.
std::vector<fs::path> BuildWorkingFolder(const fs::path& folder, int files) {
    fs::create_directories(folder / "backups");
    std::vector<fs::path> sources;
    for (int i = 0; i < files; ++i) {
        const fs::path dir = folder / ("proyecto" + std::to_string(i % kFolders));
        fs::create_directories(dir);
        sources.push_back(dir / ("FILE" + std::to_string(i) + ".APP"));
        std::ofstream(sources.back(), std::ios::binary) << "state of file " << i << "\n";
    }
    bench::CreateCatalogue(folder);
    fs::current_path(folder);
    const std::unique_ptr<platform::FileSystem> file_system = platform::NewRealFileSystem();
    std::vector<bench::SeedWatchedRow> rows;
    for (const fs::path& source : sources) {
        const std::string path = platform::UpperCase(source.string());
        const auto listed = file_system->Examine(path).entry;
        if (!listed) Die("cannot list " + source.string());
        rows.push_back({path, listed->size, listed->date, platform::PackTime(listed->time)});
    }
    bench::SeedWatched(folder / "backups" / "ARCHIVOS.TPS", rows);
    return sources;
}

pid_t StartWatch(const Options& options) {
    const pid_t pid = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        execl(options.arcavex.c_str(), options.arcavex.c_str(), "/WATCH",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The child's user + system time in seconds (/proc/PID/stat fields 14 and 15).
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A line's number from /proc/PID/status ("VmRSS:", "voluntary_ctxt_switches:").
long StatusValue(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    }
    return -1;
}

long HistoryRows(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    long rows = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM HISTORIAL", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        rows = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return rows;
}

// Waits until the child's CPU time has not grown for a second: its start pass is over.
void WaitUntilQuiet(pid_t pid) {
    double last = CpuSeconds(pid);
    for (int still = 0; still < 10;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = CpuSeconds(pid);
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--arcavex") {
            options.arcavex = fs::absolute(argv[i + 1]).string();
        } else if (flag == "--scratch") {
            options.scratch = argv[i + 1];
        } else if (flag == "--idle") {
            options.idle_seconds = std::atoi(argv[i + 1]);
        } else if (flag == "--polling") {
            options.polling = std::string(argv[i + 1]) == "yes";
        } else if (flag == "--files") {
            options.files = std::atoi(argv[i + 1]);
        } else {
            Die("unknown option " + flag);
        }
    }
    options.arcavex = fs::absolute(options.arcavex).string();
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    const fs::path folder = options.scratch / ("arcavex-watch-bench-" + std::to_string(getpid()));
    const std::vector<fs::path> sources = BuildWorkingFolder(folder, options.files);
    if (options.polling) std::ofstream(folder / "ARCAVEX.INI") << "[arcavex]\nWatchPolling=Yes\n";
    const pid_t watch = StartWatch(options);
    WaitUntilQuiet(watch);

    const double cpu_before = CpuSeconds(watch);
    const long wakeups_before = StatusValue(watch, "voluntary_ctxt_switches:");
    std::this_thread::sleep_for(std::chrono::seconds(options.idle_seconds));
    const double idle_cpu = CpuSeconds(watch) - cpu_before;
    const long wakeups = StatusValue(watch, "voluntary_ctxt_switches:") - wakeups_before;
    const long rss = StatusValue(watch, "VmRSS:");
    const long peak = StatusValue(watch, "VmHWM:");

    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder / "backups" / "HISTORIAL_NUEVO.TPS").c_str(), &db,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Die("cannot open the history");
    }
    std::vector<double> latencies;
    for (int save = 0; save < 5; ++save) {
        const long rows = HistoryRows(db);
        // A new second, so that each save is a state of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const auto saved = Clock::now();
        std::ofstream(sources[static_cast<std::size_t>(save) * 37 % sources.size()],
                      std::ios::binary | std::ios::app)
            << "saved " << save << "\n";
        while (HistoryRows(db) <= rows) {
            if (Clock::now() - saved > std::chrono::seconds(60)) Die("no version within 60 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        latencies.push_back(std::chrono::duration<double>(Clock::now() - saved).count());
    }
    sqlite3_close(db);
    kill(watch, SIGTERM);
    int status = 0;
    waitpid(watch, &status, 0);
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];

    std::printf("watch%s, %d files in %d folders:\n", options.polling ? " (polling)" : "",
                options.files, kFolders);
    std::printf("  idle %d s: %.3f s CPU (%.4f%%), %ld wakeups   target: no CPU beyond waits\n",
                options.idle_seconds, idle_cpu, 100.0 * idle_cpu / options.idle_seconds, wakeups);
    std::printf("  memory: %.1f MiB resident, %.1f MiB peak   target: 32 MiB\n",
                static_cast<double>(rss) / 1024.0, static_cast<double>(peak) / 1024.0);
    std::printf("  save to row: median %.3f s of 5 (%.3f s beyond the 2 s settle time)\n", median,
                median - 2.0);
    std::printf("  stopped by SIGTERM: exit status %d\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    fs::current_path(options.scratch);
    fs::remove_all(folder);
    return 0;
}
