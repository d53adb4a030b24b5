// Times what the window does with one file's history in a big catalogue: pruning the file's
// versions beyond the limit (PruneVersions: its rows through HIS:INDARCHIVO, the oldest row and
// its copy deleted) and loading its history list's first page (ReadHistoryPage), among
// 1,000,000 history rows (50,000 files of 20 versions) against the same among 10,000 (500
// files), run after run in one process. Each run first gives the file one newer version
// (untimed), so that every pruning has one version to delete. It reports and never fails.
//
//   history_bench [--scratch DIR] [--runs N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "catalogue/list_pages.h"
#include "catalogue/tables.h"
#include "child_run.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "seed_rows.h"

namespace {

namespace fs = std::filesystem;
using bench::Die;
using bench::Median;

constexpr int kVersionsPerFile = 20;
constexpr platform::ClockTime kNoon = 12 * 360'000 + 1;
constexpr platform::DayNumber kFirstDay = 80'000;

std::string SourceOf(int file) {
    return "C:\\PROY\\DIR" + std::to_string(file % 97) + "\\F" + std::to_string(file) + ".APP";
}

// A working folder whose history holds `files` files of 20 versions each (rows and copies of
// the measured file, rows only of the others), the measured file in the middle of the key.
class History {
public:
    History(const fs::path& scratch, int files) : path_(Make(scratch)) {
        const Here here(path_);
        tables_ = std::make_unique<catalogue::Catalogue>(errors_);
        open_ =
            std::make_unique<catalogue::OpenSet>(std::initializer_list<catalogue::TableManager*>{
                &tables_->archivos(), &tables_->historial(), &tables_->config()});
        tables_->config().Clear();
        tables_->config().CON.TOPE = kVersionsPerFile;
        tables_->config().Add();
        tables_->historial().Records();
        measured_ = SourceOf(files / 2);
        tables_->archivos().Clear();
        tables_->archivos().ARC.ARCHIVO = measured_;
        tables_->archivos().Add();
        std::vector<bench::SeedHistoryRow> rows;
        rows.reserve(static_cast<std::size_t>(files) * kVersionsPerFile);
        for (int file = 0; file < files; ++file) {
            for (int v = 0; v < kVersionsPerFile; ++v)
                rows.push_back(Row(SourceOf(file), kFirstDay + v));
        }
        bench::SeedHistory(path_ / "backups" / "HISTORIAL_NUEVO.TPS", rows);
        for (int v = 0; v < kVersionsPerFile; ++v) WriteCopy(Row(measured_, kFirstDay + v).destino);
    }
    ~History() {
        open_.reset();
        tables_.reset();
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    // One newer version of the measured file, then the timed pruning and list load.
    void Run(int run, std::vector<double>& prune, std::vector<double>& load) {
        const Here here(path_);
        const bench::SeedHistoryRow row = Row(measured_, kFirstDay + kVersionsPerFile + run);
        WriteCopy(row.destino);
        catalogue::Historial& historial = tables_->historial();
        historial.Clear();
        historial.HIS.ARCHIVO = row.archivo;
        historial.HIS.DESTINO = row.destino;
        historial.HIS.SIZE = row.size;
        historial.HIS.DATE = row.date;
        historial.HIS.TIME = row.time;
        if (!historial.Add().ok()) Die("cannot add a history row");

        const auto start = std::chrono::steady_clock::now();
        backup::PruneVersions(*tables_, *file_system_, measured_, kVersionsPerFile);
        const auto pruned = std::chrono::steady_clock::now();
        const auto page = catalogue::ReadHistoryPage(*tables_, measured_, std::nullopt, 64);
        const auto loaded = std::chrono::steady_clock::now();
        prune.push_back(std::chrono::duration<double>(pruned - start).count());
        load.push_back(std::chrono::duration<double>(loaded - pruned).count());
        if (page.rows.size() != kVersionsPerFile) Die("the history list does not hold 20 versions");
    }

private:
    // The working folder made the current one for the length of a step.
    class Here {
    public:
        explicit Here(const fs::path& path) : previous_(fs::current_path()) {
            fs::current_path(path);
        }
        ~Here() { fs::current_path(previous_); }

    private:
        fs::path previous_;
    };

    static fs::path Make(const fs::path& scratch) {
        std::string pattern = (scratch / "arcavex-history-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) Die("mkdtemp failed in " + scratch.string());
        fs::create_directories(fs::path(pattern) / "backups");
        return pattern;
    }
    static bench::SeedHistoryRow Row(const std::string& source, platform::DayNumber date) {
        return {source, backup::BuildVersionName(backup::kBackupFolder, source, date, kNoon), 16,
                date, platform::PackTime(kNoon)};
    }
    void WriteCopy(const std::string& destino) const {
        std::ofstream(path_ / "backups" / destino.substr(std::strlen(backup::kBackupFolder)))
            << "a stored version";
    }

    fs::path path_;
    platform::StandardErrorSink sink_;
    platform::ErrorManager errors_{sink_, "ABCError.Log"};
    std::unique_ptr<platform::FileSystem> file_system_ = platform::NewRealFileSystem();
    std::unique_ptr<catalogue::Catalogue> tables_;
    std::unique_ptr<catalogue::OpenSet> open_;
    std::string measured_;
};

void Print(const char* what, double big, double small) {
    const double ratio = big / small;
    std::printf("%-44s %9.3f ms %9.3f ms %6.2f x  (target <= 2.0 x: %s)\n", what, big * 1e3,
                small * 1e3, ratio, ratio <= 2.0 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    fs::path scratch = fs::temp_directory_path();
    int runs = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scratch") == 0)
            scratch = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else
            Die(std::string("unknown argument ") + argv[i]);
    }
    History small(scratch, 10'000 / kVersionsPerFile);
    History big(scratch, 1'000'000 / kVersionsPerFile);
    std::vector<double> small_prune, small_load, big_prune, big_load;
    for (int run = 0; run < runs; ++run) {
        small.Run(run, small_prune, small_load);
        big.Run(run, big_prune, big_load);
    }
    std::printf("%-44s %12s %12s\n", "one file's history", "1,000,000", "10,000 rows");
    Print("prune (one version beyond the limit)", Median(big_prune), Median(small_prune));
    Print("history list load (first page)", Median(big_load), Median(small_load));
    return 0;
}
