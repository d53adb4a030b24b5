// Times the unattended backup pass of the real program (`arcavex /BACKUP`, run as a child in a
// scratch working folder whose catalogue this program builds with the catalogue library) over
// three workloads, each next to a floor measured in the same run on the same files:
//
//   10,000 watched files, none changed    floor: find ... -printf '%s %T@\n' over the files
//   1,000 changed files of 100 KiB        floor: cp of the files, then sync of each copy
//   one changed file of 1 GiB             floor: cp of the file, then sync of the copy
//
// It prints each median time, its floor's, the median of the runs' ratios to the floor run
// beside each (the figure the target is for) and its target, and the child's peak resident
// memory, and after the unchanged workloads whether one more unchanged pass left
// every file and folder as it found it. It reports; it never fails on a missed target.
//
//   backup_bench [--arcavex PATH] [--scratch DIR] [--runs N] [--keep]
//                [--only unchanged|small|large|aged|many]
//                [--wrap "COMMAND ..."]   (to profile: --wrap "perf record -g -o /tmp/perf.data")
#include <fcntl.h>
#include <malloc.h>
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
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/version_name.h"
#include "catalogue/tables.h"
#include "child_run.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "seed_rows.h"

namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::Die;
using bench::Median;
using bench::MedianRatio;
using bench::RunChild;

struct Options {
    std::string arcavex = "build/arcavex";
    fs::path scratch = fs::temp_directory_path();
    std::string only;
    int runs = 9;
    std::vector<std::string> wrap;  // a command put before arcavex, e.g. "perf record -g"
};

// --keep leaves the working folders behind (their paths on standard error), to profile a
// pass over one of them by hand.
bool keep_folders = false;

// A forked child's peak memory counts every page it shares with its parent until it starts
// the program, and this process grows to hundreds of MiB while it seeds a catalogue. So each
// command runs as the child of a fresh, small copy of this program (`--spawn`), which times
// it and writes the result to its standard output.
ChildRun Run(const std::vector<std::string>& argv, const fs::path& folder, bool quiet = false) {
    int result[2];
    if (pipe(result) != 0) Die("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) Die("fork failed");
    if (pid == 0) {
        dup2(result[1], STDOUT_FILENO);
        close(result[0]);
        close(result[1]);
        std::vector<std::string> spawn = {"/proc/self/exe", "--spawn", quiet ? "quiet" : "loud",
                                          folder.string()};
        spawn.insert(spawn.end(), argv.begin(), argv.end());
        bench::Exec(spawn);
    }
    close(result[1]);
    char text[128] = {};
    const ssize_t got = read(result[0], text, sizeof text - 1);
    close(result[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    if (got <= 0 ||
        std::sscanf(text, "%lf %ld %d", &run.seconds, &run.peak_kib, &run.status) != 3) {
        Die("the spawning copy of the benchmark failed");
    }
    return run;
}

// The `--spawn quiet|loud FOLDER COMMAND...` mode: runs the command and prints its figures.
int Spawn(int argc, char** argv) {
    if (argc < 5) Die("--spawn needs a folder and a command");
    const ChildRun run = RunChild(std::vector<std::string>(argv + 4, argv + argc), argv[3],
                                  std::strcmp(argv[2], "quiet") == 0);
    std::printf("%.9f %ld %d\n", run.seconds, run.peak_kib, run.status);
    return 0;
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
        if (keep_folders) {
            std::fprintf(stderr, "backup_bench: kept %s\n", path_.c_str());
            return;
        }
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

// What an unchanged pass must leave as it found it: every name in the working folder, src/ and
// backups/, with its kind, size, inode and modification time to the nanosecond, and the
// folders' own times (a file made and removed again moves its folder's time).
std::vector<std::string> Snapshot(const WorkingFolder& folder) {
    std::vector<std::string> lines;
    const auto note = [&lines](const fs::path& path) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return;
        lines.push_back(path.string() + " " + std::to_string(info.st_mode) + " " +
                        std::to_string(info.st_size) + " " + std::to_string(info.st_ino) + " " +
                        std::to_string(info.st_mtim.tv_sec) + "." +
                        std::to_string(info.st_mtim.tv_nsec));
    };
    for (const auto& entry : fs::directory_iterator(folder.path())) note(entry.path());
    note(folder.path());
    for (const fs::path& below : {folder.src(), folder.path() / "backups"}) {
        for (const auto& entry : fs::recursive_directory_iterator(below)) note(entry.path());
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// The names whose line differs between two snapshots, for the report; empty when none does.
std::string Changed(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::vector<std::string> differ;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(differ));
    std::string names;
    for (const std::string& line : differ) {
        std::string name = fs::path(line.substr(0, line.find(' '))).filename().string();
        if (names.find(name) == std::string::npos) names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

// Runs one unchanged pass over `folder` and says whether it left every file and folder as it
// was (the benchmark's check of "an unchanged pass writes nothing").
std::string CheckNothingWritten(const Options& options, const WorkingFolder& folder);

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
    std::vector<double> seconds;        // each run's
    std::vector<double> floor_seconds;  // the floor's, run by run beside them
    double target;
    long peak_kib;
    std::string note;
};

void Print(const Report& report) {
    const double ratio = MedianRatio(report.seconds, report.floor_seconds);
    std::printf("%-34s %9.3f s %9.3f s %7.2f x  (target <= %.2f x: %s)  peak %6.1f MiB%s%s\n",
                report.name.c_str(), Median(report.seconds), Median(report.floor_seconds), ratio,
                report.target, ratio <= report.target ? "met" : "MISSED",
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

std::vector<std::string> Arcavex(const Options& options);

std::string CheckNothingWritten(const Options& options, const WorkingFolder& folder) {
    const std::vector<std::string> before = Snapshot(folder);
    Run(Arcavex(options), folder.path(), true);
    const std::string changed = Changed(before, Snapshot(folder));
    return changed.empty() ? "unchanged pass wrote nothing: yes"
                           : "unchanged pass wrote nothing: NO (" + changed + ")";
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
    if (peak >= 64L * 1024) note += (note.empty() ? "" : "; ") + std::string("peak >= 64 MiB");
    note += (note.empty() ? "" : "; ") + CheckNothingWritten(options, folder);
    Print({"10,000 unchanged files", ours, floor, 1.25, peak, note});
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
    Print({name, ours, floor, target, peak, note});
}

// Writes `files` watched files of 1 KiB into `folders` folders below src/.
void WriteSources(const WorkingFolder& folder, int files, int folders) {
    const std::string bytes(1024, 'x');
    for (int f = 0; f < folders; ++f)
        fs::create_directories(folder.src() / ("dir" + std::to_string(f)));
    for (int i = 0; i < files; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "dir%d/file%06d.dat", i % folders, i);
        std::ofstream(folder.src() / name, std::ios::binary) << bytes;
    }
}

// The catalogue a user has after months: the tables made by the library (so their layout is the
// program's), one watched file's row per source file (as last copied, or never copied: date 0),
// seeded straight through SQLite, and `versions` versions of each file, the newest first, as
// files in backups/ and as history rows, a day apart at 12:00; and `removed_files` files of
// the history that are no longer watched (taken off the list: their versions stay), of 20
// versions each. Returns the watched paths.
std::vector<std::string> SeedCatalogue(const WorkingFolder& folder, bool as_last_copied,
                                       int versions, int removed_files = 0) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    platform::StandardErrorSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    const std::unique_ptr<platform::FileSystem> file_system = platform::NewRealFileSystem();
    {
        catalogue::Catalogue tables(errors);
        const catalogue::OpenSet open{&tables.archivos(), &tables.historial(), &tables.config()};
        tables.config().Clear();
        tables.config().CON.TOPE = catalogue::kDefaultLimit;
        tables.config().Add();
        tables.archivos().Records();
        tables.historial().Records();
    }
    std::vector<std::string> paths;
    std::vector<bench::SeedWatchedRow> watched;
    std::vector<bench::SeedHistoryRow> history;
    constexpr platform::ClockTime kNoon = 12 * 360'000 + 1;
    for (const auto& entry : fs::recursive_directory_iterator(folder.src())) {
        if (!entry.is_regular_file()) continue;
        bench::SeedWatchedRow row{platform::UpperCase(entry.path().string())};
        const auto listed = file_system->Examine(row.archivo).entry;
        if (!listed) Die("cannot list " + entry.path().string());
        if (as_last_copied) {
            row.size = listed->size;
            row.date = listed->date;
            row.time = platform::PackTime(listed->time);
        }
        for (int v = 0; v < versions; ++v) {
            const platform::DayNumber date = listed->date - 1 - v;
            const std::string name =
                backup::BuildVersionName(backup::kBackupFolder, row.archivo, date, kNoon);
            std::ofstream(
                folder.path() / "backups" / name.substr(std::strlen(backup::kBackupFolder)),
                std::ios::binary)
                << "an older version";
            history.push_back({row.archivo, name, 16, date, platform::PackTime(kNoon)});
        }
        paths.push_back(row.archivo);
        watched.push_back(std::move(row));
    }
    const std::string removed_folder = platform::UpperCase((folder.path() / "gone").string());
    for (int f = 0; f < removed_files; ++f) {
        char name[48];
        std::snprintf(name, sizeof name, "/OLD%06d.DAT", f);
        const std::string archivo = removed_folder + name;
        for (int v = 0; v < 20; ++v) {
            const platform::DayNumber date = 70'000 + v;
            const std::string version =
                backup::BuildVersionName(backup::kBackupFolder, archivo, date, kNoon);
            std::ofstream(
                folder.path() / "backups" / version.substr(std::strlen(backup::kBackupFolder)),
                std::ios::binary)
                << "a removed file's version";
            history.push_back({archivo, version, 24, date, platform::PackTime(kNoon)});
        }
    }
    bench::SeedWatched(folder.path() / "backups" / "ARCHIVOS.TPS", watched);
    bench::SeedHistory(folder.path() / "backups" / "HISTORIAL_NUEVO.TPS", history);
    fs::current_path(previous);
    // A child's peak memory counts the pages it shares with this process until it starts
    // arcavex: give the seed's back first.
    watched = {};
    history = {};
    malloc_trim(0);
    return paths;
}

// Gives `count` of the watched files, spread over all of them, new bytes and a modification
// time in minute `minute` of a day long past, so that each pass stores new versions of them.
void ChangeSources(const WorkingFolder& folder, int count, int minute) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.src())) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const std::size_t step =
        std::max<std::size_t>(1, files.size() / static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const fs::path& file = files[static_cast<std::size_t>(i) * step % files.size()];
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "changed in minute " << minute << std::string(1000, 'y');
        const timespec when{1'700'000'000 + minute * 60, 0};
        const timespec times[2] = {when, when};
        if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) Die("cannot touch " + file.string());
    }
}

struct Measured {
    std::vector<double> seconds;
    long peak_kib = 0;
    std::string note;
    void Add(const ChildRun& run) {
        seconds.push_back(run.seconds);
        peak_kib = std::max(peak_kib, run.peak_kib);
        if (run.status != 0 && note.empty())
            note = "arcavex exited with " + std::to_string(run.status);
    }
    double median() const { return Median(seconds); }
};

void PrintAgainst(const std::string& name, const Measured& ours, const Measured& base,
                  const char* base_name, double target) {
    const double ratio = MedianRatio(ours.seconds, base.seconds);
    std::printf(
        "%-44s %9.3f s  %-26s %9.3f s %6.2f x  (target <= %.2f x: %s)  peak %5.1f MiB%s%s\n",
        name.c_str(), ours.median(), base_name, base.median(), ratio, target,
        ratio <= target ? "met" : "MISSED", static_cast<double>(ours.peak_kib) / 1024.0,
        ours.note.empty() ? "" : "  ", ours.note.c_str());
    std::fflush(stdout);
}

// 10,000 watched files as real passes leave them, with 10,000, 200,000 and 1,000,000 stored
// versions (the first pass's; 19 older ones of each file; and those with 800,000 versions of
// 40,000 files no longer watched), side by side: unchanged passes, and passes in which 10 files
// changed, against each other and against `find`.
void BenchAged(const Options& options) {
    constexpr int kFiles = 10'000;
    constexpr int kChanged = 10;
    WorkingFolder young(options.scratch);
    WorkingFolder old(options.scratch);
    WorkingFolder huge(options.scratch);
    for (WorkingFolder* folder : {&young, &old, &huge}) {
        WriteSources(*folder, kFiles, 1);
        SeedCatalogue(*folder, /*as_last_copied=*/false, folder == &young ? 0 : 19,
                      folder == &huge ? 40'000 : 0);
        if (Run(Arcavex(options), folder->path(), true).status != 0) Die("the first pass failed");
    }
    const std::vector<std::string> find = {"find", old.src().string(), "-type",
                                           "f",    "-printf",          "%s %T@\n"};
    Run(find, old.path());
    Measured floor, unchanged_young, unchanged_old, changed_young, changed_old, changed_huge;
    for (int i = 0; i < options.runs; ++i) {
        floor.Add(Run(find, old.path()));
        unchanged_young.Add(Run(Arcavex(options), young.path()));
        unchanged_old.Add(Run(Arcavex(options), old.path()));
        ChangeSources(young, kChanged, i);
        changed_young.Add(Run(Arcavex(options), young.path()));
        ChangeSources(old, kChanged, i);
        changed_old.Add(Run(Arcavex(options), old.path()));
        ChangeSources(huge, kChanged, i);
        changed_huge.Add(Run(Arcavex(options), huge.path()));
    }
    unchanged_old.note +=
        (unchanged_old.note.empty() ? "" : "; ") + CheckNothingWritten(options, old);
    if (changed_huge.peak_kib > 64L * 1024) changed_huge.note += "peak > 64 MiB: MISSED";
    PrintAgainst("10,000 unchanged, 200,000 versions", unchanged_old, floor, "(find)", 1.25);
    PrintAgainst("10,000 unchanged, 10,000 versions", unchanged_young, floor, "(find)", 1.25);
    PrintAgainst("10 of 10,000 changed, 200,000 versions", changed_old, changed_young,
                 "(the same, 10,000 versions)", 1.3);
    PrintAgainst("10 of 10,000 changed, 1,000,000 versions", changed_huge, changed_young,
                 "(the same, 10,000 versions)", 1.5);
}

// 100,000 watched files in 100 folders, one version of each stored, none changed.
void BenchHundredThousand(const Options& options) {
    WorkingFolder folder(options.scratch);
    WriteSources(folder, 100'000, 100);
    SeedCatalogue(folder, /*as_last_copied=*/true, 1);
    const std::vector<std::string> find = {
        "find", folder.src().string(), "-type", "f", "-printf", "%s %T@\n"};
    Run(find, folder.path());
    Run(Arcavex(options), folder.path());
    Measured floor, ours;
    for (int i = 0; i < options.runs; ++i) {
        floor.Add(Run(find, folder.path()));
        ours.Add(Run(Arcavex(options), folder.path()));
    }
    if (ours.peak_kib > 64L * 1024) ours.note += "peak > 64 MiB: MISSED";
    ours.note += (ours.note.empty() ? "" : "; ") + CheckNothingWritten(options, folder);
    PrintAgainst("100,000 unchanged, 100,000 versions", ours, floor, "(find)", 1.25);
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
        } else if (arg == "--keep") {
            keep_folders = true;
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
    if (argc > 1 && std::strcmp(argv[1], "--spawn") == 0) return Spawn(argc, argv);
    const Options options = Parse(argc, argv);
    std::printf("%-34s %11s %11s %9s\n", "workload", "arcavex", "floor", "ratio");
    if (options.only.empty() || options.only == "unchanged") BenchUnchanged(options);
    if (options.only.empty() || options.only == "small") {
        BenchCopies(options, "1,000 changed files of 100 KiB", 1'000, std::uint64_t{100} * 1024,
                    2.0, options.runs);
    }
    if (options.only.empty() || options.only == "large") {
        BenchCopies(options, "one changed file of 1 GiB", 1, std::uint64_t{1} << 30, 1.2,
                    std::min(options.runs, 3));
    }
    if (options.only.empty() || options.only == "aged") BenchAged(options);
    if (options.only.empty() || options.only == "many") BenchHundredThousand(options);
    return 0;
}
