// Times the check of the backup folder (`arcavex /VERIFY`, run as a child in a scratch working
// folder) over 10,000 versions of 100 KiB, each with its history row and content hash, next to
// `cat` of the same version files to /dev/null, run by turns with it after one warm-up run of
// each, so both read from the same page cache. It prints both medians and the check's speed as
// a share of cat's (target: at least 80 %). It reports; it never fails on a missed target.
//
//   verify_bench [--arcavex PATH] [--scratch DIR] [--runs N] [--files N] [--keep]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "child_run.h"
#include "platform/error_manager.h"
#include "platform/text.h"
#include "seed_rows.h"

namespace {

namespace fs = std::filesystem;
using bench::Die;
using bench::Median;

constexpr std::size_t kFileBytes = std::size_t{100} * 1024;

// Runs `argv` in `folder`, its output thrown away.
bench::ChildRun Run(const std::vector<std::string>& argv, const fs::path& folder) {
    return bench::RunChild(argv, folder, true);
}

// `count` watched files of 100 KiB, each of bytes of its own, and their catalogue: watched,
// never copied, so that one pass stores a version (and its hash) of each.
void Seed(const fs::path& folder, int count) {
    fs::create_directories(folder / "src");
    fs::create_directories(folder / "backups");
    std::string bytes(kFileBytes, '\0');
    std::vector<bench::SeedWatchedRow> watched;
    unsigned value = 1;
    for (int i = 0; i < count; ++i) {
        for (char& byte : bytes) {
            value = value * 1103515245u + 12345u;
            byte = static_cast<char>(value >> 16);
        }
        const fs::path file = folder / "src" / ("F" + std::to_string(i) + ".DAT");
        std::ofstream(file, std::ios::binary) << bytes;
        watched.push_back({platform::UpperCase(file.string())});
    }
    bench::CreateCatalogue(folder);
    bench::SeedWatched(folder / "backups" / "ARCHIVOS.TPS", watched);
}

}  // namespace

int main(int argc, char** argv) {
    std::string arcavex = "build/arcavex";
    fs::path scratch = fs::temp_directory_path();
    int runs = 5;
    int files = 10'000;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Die(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--arcavex") {
            arcavex = value();
        } else if (arg == "--scratch") {
            scratch = value();
        } else if (arg == "--runs") {
            runs = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--files") {
            files = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--keep") {
            keep = true;
        } else {
            Die("unknown argument " + arg);
        }
    }
    arcavex = fs::absolute(arcavex).string();
    std::string pattern = (scratch / "arcavex-verify-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Die("cannot make a scratch folder");
    const fs::path folder = pattern;
    Seed(folder, files);
    if (Run({arcavex, "/BACKUP"}, folder).status != 0)
        Die("the pass that stores the versions failed");

    std::vector<std::string> cat = {"cat"};
    for (const auto& entry : fs::directory_iterator(folder / "backups")) {
        const std::string name = entry.path().filename().string();
        if (name.find(".TPS") == std::string::npos && name[0] != '.' && name != "config.tps") {
            cat.push_back("backups/" + name);
        }
    }
    if (cat.size() != static_cast<std::size_t>(files) + 1) Die("the pass did not store them all");
    const std::vector<std::string> verify = {arcavex, "/VERIFY"};
    if (Run(verify, folder).status != 0) Die("the check found problems in a clean folder");
    Run(cat, folder);
    std::vector<double> checks;
    std::vector<double> cats;
    for (int i = 0; i < runs; ++i) {
        checks.push_back(Run(verify, folder).seconds);
        cats.push_back(Run(cat, folder).seconds);
    }
    const double check = Median(checks);
    const double floor = Median(cats);
    const double share = floor / check;
    std::printf("%-40s %9s %11s %9s\n", "workload", "arcavex", "cat", "speed");
    std::printf("%-40s %7.3f s %9.3f s %7.0f %%  (target >= 80 %%: %s)\n",
                (std::to_string(files) + " versions of 100 KiB, /VERIFY").c_str(), check, floor,
                share * 100, share >= 0.8 ? "met" : "missed");
    if (keep) {
        std::fprintf(stderr, "kept %s\n", folder.c_str());
    } else {
        fs::remove_all(folder);
    }
    return 0;
}
