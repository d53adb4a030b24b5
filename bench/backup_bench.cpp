// Times the unattended backup pass of the real program (`arcavex /BACKUP`, run as a child in a
// scratch working folder whose catalogue this program builds with the catalogue library) over
// three workloads, each next to a floor measured in the same run on the same files:
//
//   10,000 watched files, none changed    floor: find ... -printf '%s %T@\n' over the files
//   1,000 changed files of 100 KiB        floor: cp of the files, then sync of each copy
//   one changed file of 1 GiB             floor: cp of the file, then sync of the copy
//
// It prints each median time, its floor, the ratio and its target, and the child's peak
// resident memory. It reports; it never fails on a missed target.
//
//   backup_bench [--arcavex PATH] [--scratch DIR] [--only unchanged|small|large] [--runs N]
//                [--wrap "COMMAND ..."]   (to profile: --wrap "perf record -g -o /tmp/perf.data")
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string arcavex = "build/arcavex";
    fs::path scratch = fs::temp_directory_path();
    std::string only;
    int runs = 5;
    std::vector<std::string> wrap;  // a command put before arcavex, e.g. "perf record -g"
};

struct ChildRun {
    double seconds = 0;
    long peak_kib = 0;  // ru_maxrss of the child
    int status = 0;     // exit status, or 128 + signal
};

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "backup_bench: %s\n", what.c_str());
    std::exit(2);
}

// Runs `argv` in `folder` with standard output (and error, when `quiet`) sent to /dev/null.
ChildRun Run(const std::vector<std::string>& argv, const fs::path& folder, bool quiet = false) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (quiet) dup2(null, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) Die("wait4 failed");
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kib = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pseudo-random bytes, so that no layer below can shortcut runs of equal bytes.
void WriteRandomFile(const fs::path& file, std::uint64_t size, std::uint64_t seed) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    for (std::uint64_t left = size; left > 0;) {
        for (std::uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const std::uint64_t chunk = std::min<std::uint64_t>(left, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(chunk));
        left -= chunk;
    }
    if (!out) Die("cannot write " + file.string());
}

// A scratch working folder holding backups/ and src/, removed at the end.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& scratch) {
        std::string pattern = (scratch / "arcavex-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Die("mkdtemp failed in " + scratch.string());
        path_ = pattern;
        fs::create_directories(path_ / "backups");
        fs::create_directories(path_ / "src");
        fs::create_directories(path_ / "floor");
    }
    ~WorkingFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path src() const { return path_ / "src"; }
    fs::path floor() const { return path_ / "floor"; }

    std::vector<fs::path> SourceFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(src())) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Versions in the backup folder: everything but the catalogue's own files and the lock of
    // the operations on the folder.
    int Versions() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(path_ / "backups")) {
            if (IsVersion(entry.path())) ++count;
        }
        return count;
    }

    void RemoveVersions() const {
        for (const auto& entry : fs::directory_iterator(path_ / "backups")) {
            if (IsVersion(entry.path())) fs::remove(entry.path());
        }
    }

    void EmptyFloor() const {
        fs::remove_all(floor());
        fs::create_directories(floor());
    }

private:
    static bool IsVersion(const fs::path& path) {
        const std::string name = platform::UpperCase(path.filename().string());
        return name.find(".TPS") == std::string::npos && name != ".ARCAVEX.LOCK";
    }

    fs::path path_;
};

// Builds the catalogue of `folder` with the library: one ARCHIVOS row per source file, holding
// the file's current listing when `as_last_copied` (so the pass finds it unchanged) or zeros
// (a file just added), and a settings row with the default limit.
void BuildCatalogue(const WorkingFolder& folder, bool as_last_copied) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    for (const auto& entry : fs::directory_iterator(folder.path() / "backups")) {
        if (platform::UpperCase(entry.path().filename().string()).find(".TPS") !=
            std::string::npos) {
            fs::remove(entry.path());
        }
    }
    platform::StandardErrorSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    const std::unique_ptr<platform::FileSystem> file_system = platform::NewRealFileSystem();
    {
        catalogue::Catalogue tables(errors);
        const catalogue::OpenSet open{&tables.archivos(), &tables.config()};
        tables.config().Clear();
        tables.config().CON.TOPE = catalogue::kDefaultLimit;
        tables.config().Add();
        catalogue::Archivos& archivos = tables.archivos();
        for (const fs::path& file : folder.SourceFiles()) {
            archivos.Clear();
            archivos.ARC.ARCHIVO = platform::UpperCase(file.string());
            if (as_last_copied) {
                const auto listed = file_system->Examine(archivos.ARC.ARCHIVO.view()).entry;
                if (!listed) Die("cannot list " + file.string());
                archivos.ARC.SIZE = listed->size;
                archivos.ARC.DATE = listed->date;
                archivos.ARC.TIME = platform::PackTime(listed->time);
            }
            if (!archivos.Add().ok()) Die("cannot add a watched file: " + archivos.ErrorText());
        }
    }
    fs::current_path(previous);
}

// Keeps the catalogue files of a freshly built catalogue, to put them back before each run of
// a workload that changes it.
class CatalogueSnapshot {
public:
    explicit CatalogueSnapshot(const WorkingFolder& folder) : folder_(folder) {
        for (const auto& entry : fs::directory_iterator(folder.path() / "backups")) {
            std::ifstream in(entry.path(), std::ios::binary);
            files_.push_back({entry.path(), std::string(std::istreambuf_iterator<char>(in), {})});
        }
    }
    void Restore() const {
        folder_.RemoveVersions();
        for (const auto& [path, bytes] : files_) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
    }

private:
    struct File {
        fs::path path;
        std::string bytes;
    };
    const WorkingFolder& folder_;
    std::vector<File> files_;
};

struct Report {
    std::string name;
    double seconds;
    double floor_seconds;
    double target;
    long peak_kib;
    std::string note;
};

void Print(const Report& report) {
    const double ratio = report.seconds / report.floor_seconds;
    std::printf("%-34s %9.3f s %9.3f s %7.2f x  (target <= %.1f x: %s)  peak %6.1f MiB%s%s\n",
                report.name.c_str(), report.seconds, report.floor_seconds, ratio, report.target,
                ratio <= report.target ? "met" : "MISSED",
                static_cast<double>(report.peak_kib) / 1024.0, report.note.empty() ? "" : "  ",
                report.note.c_str());
    std::fflush(stdout);
}

std::vector<std::string> Arcavex(const Options& options) {
    std::vector<std::string> argv = options.wrap;
    argv.push_back(fs::absolute(options.arcavex).string());
    argv.push_back("/BACKUP");
    return argv;
}

std::string CheckRun(const ChildRun& run, int versions, int expected_versions) {
    if (run.status != 0) return "arcavex exited with " + std::to_string(run.status);
    if (versions != expected_versions) {
        return "expected " + std::to_string(expected_versions) + " new versions, found " +
               std::to_string(versions);
    }
    return {};
}

void BenchUnchanged(const Options& options) {
    constexpr int kFiles = 10'000;
    WorkingFolder folder(options.scratch);
    const std::string bytes(1024, 'x');
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%05d.dat", i);
        std::ofstream(folder.src() / name, std::ios::binary) << bytes;
    }
    BuildCatalogue(folder, /*as_last_copied=*/true);

    const std::vector<std::string> find = {
        "find", folder.src().string(), "-type", "f", "-printf", "%s %T@\n"};
    Run(find, folder.path());  // both read the same warm folder
    Run(Arcavex(options), folder.path());
    std::vector<double> ours, floor;
    long peak = 0;
    std::string note;
    for (int i = 0; i < options.runs; ++i) {
        floor.push_back(Run(find, folder.path()).seconds);
        const ChildRun run = Run(Arcavex(options), folder.path());
        ours.push_back(run.seconds);
        peak = std::max(peak, run.peak_kib);
        if (note.empty()) note = CheckRun(run, folder.Versions(), 0);
    }
    if (peak >= 64 * 1024) note += (note.empty() ? "" : "; ") + std::string("peak >= 64 MiB");
    Print({"10,000 unchanged files", Median(ours), Median(floor), 1.5, peak, note});
}

// Copies every source file to the floor folder keeping its times, then syncs each copy: the
// least a durable copy of the same bytes costs.
double CopyFloor(const WorkingFolder& folder) {
    folder.EmptyFloor();
    std::vector<std::string> cp = {"cp", "--preserve=timestamps"};
    std::vector<std::string> sync = {"sync"};
    for (const fs::path& file : folder.SourceFiles()) {
        cp.push_back(file.string());
        sync.push_back((folder.floor() / file.filename()).string());
    }
    cp.push_back(folder.floor().string());
    const ChildRun copied = Run(cp, folder.path());
    const ChildRun synced = Run(sync, folder.path());
    if (copied.status != 0 || synced.status != 0) Die("the cp/sync floor failed");
    return copied.seconds + synced.seconds;
}

void BenchCopies(const Options& options, const std::string& name, int files, std::uint64_t size,
                 double target, int runs) {
    WorkingFolder folder(options.scratch);
    for (int i = 0; i < files; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "file%05d.dat", i);
        WriteRandomFile(folder.src() / file, size, static_cast<std::uint64_t>(i) + 1);
    }
    BuildCatalogue(folder, /*as_last_copied=*/false);
    const CatalogueSnapshot fresh(folder);
    // The sources were just written: flush them now, so no run pays for writing them back.
    Run({"sync"}, folder.path());

    std::vector<double> ours, floor;
    long peak = 0;
    std::string note;
    for (int i = 0; i < runs; ++i) {
        floor.push_back(CopyFloor(folder));
        folder.EmptyFloor();
        fresh.Restore();
        Run({"sync"}, folder.path());
        const ChildRun run = Run(Arcavex(options), folder.path());
        ours.push_back(run.seconds);
        peak = std::max(peak, run.peak_kib);
        if (note.empty()) note = CheckRun(run, folder.Versions(), files);
        Run({"sync"}, folder.path());
    }
    Print({name, Median(ours), Median(floor), target, peak, note});
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Die("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--arcavex") {
            options.arcavex = value();
        } else if (arg == "--scratch") {
            options.scratch = value();
        } else if (arg == "--only") {
            options.only = value();
        } else if (arg == "--wrap") {
            std::string words = value();
            for (std::size_t at = 0; at < words.size();) {
                const std::size_t end = std::min(words.find(' ', at), words.size());
                if (end > at) options.wrap.push_back(words.substr(at, end - at));
                at = end + 1;
            }
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::atoi(value().c_str()));
        } else {
            Die("unknown argument " + arg);
        }
    }
    if (access(options.arcavex.c_str(), X_OK) != 0) Die("no program at " + options.arcavex);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    std::printf("%-34s %11s %11s %9s\n", "workload", "arcavex", "floor", "ratio");
    if (options.only.empty() || options.only == "unchanged") BenchUnchanged(options);
    if (options.only.empty() || options.only == "small") {
        BenchCopies(options, "1,000 changed files of 100 KiB", 1'000, 100 * 1024, 2.0,
                    options.runs);
    }
    if (options.only.empty() || options.only == "large") {
        BenchCopies(options, "one changed file of 1 GiB", 1, std::uint64_t{1} << 30, 1.2,
                    std::min(options.runs, 3));
    }
    return 0;
}
