/*
 * Builds the scratch catalogue that the window benchmarks open over, and prints their timings to
 * standard output. PrepareWindowCatalogue has to run before a session opens its tables, because it
 * empties the folder and makes it the process's working folder. The report functions keep no state
 * and work only on the times handed to them.
 */
#include "window_catalogue.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/tables.h"
#include "platform/clock.h"

namespace bench {
namespace {

std::string FilePath(int i) {
    return "/HOME/ANA/PROYECTOS/F" + std::to_string(100000 + i) + ".APP";
}

// Takes a copy, so sorting leaves the caller's run order intact. Needs at least one value; for an
// even count it gives the upper middle, so 1, 2, 3, 4 yields 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintSpread(const char* what, const std::vector<double>& ms, const char* target) {
    std::printf("%s: median %.1f ms (min %.1f, max %.1f%s)\n", what, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                target);
}

}  // namespace

void WritingSink::Show(platform::MessageLevel, const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void PrepareWindowCatalogue(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "backups");
    // Must precede the error manager and the catalogue, whose relative names resolve against the
    // working folder.
    std::filesystem::current_path(folder);
    WritingSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    catalogue::Catalogue catalogue(errors);
    const catalogue::OpenSet tables{&catalogue.archivos(), &catalogue.historial()};
    catalogue::Archivos& archivos = catalogue.archivos();
    catalogue::Historial& historial = catalogue.historial();
    archivos.BeginTransaction();
    historial.BeginTransaction();
    for (int i = 0; i < kWindowFiles; ++i) {
        archivos.ARC = {FilePath(i), 1234567, 77986, platform::PackTime(3'420'001)};
        archivos.Add();
        for (int v = 0; v < kVersionsPerFile; ++v) {
            // Version 0 carries the same date and time as the watched file's row; each later one
            // is a day number lower, down to 77967 for version 19.
            historial.HIS = {FilePath(i),
                             ".\\BACKUPS\\V" + std::to_string(i) + "-" + std::to_string(v), 1234567,
                             77986 - v, platform::PackTime(3'420'001)};
            historial.Add();
        }
    }
    historial.Commit();
    archivos.Commit();
    std::printf("catalogue: %d watched files, %d versions\n", kWindowFiles,
                kWindowFiles * kVersionsPerFile);
}

void ReportStartTimes(const std::vector<double>& window_ms, const std::vector<double>& floor_ms,
                      const char* floor) {
    std::vector<double> ratios;
    // Pairs the times by index and stops at the shorter list.
    for (std::size_t run = 0; run < window_ms.size() && run < floor_ms.size(); ++run) {
        ratios.push_back(window_ms[run] / floor_ms[run]);
    }
    PrintSpread("process start to window shown, lists filled", window_ms, "; target 300 ms");
    PrintSpread(floor, floor_ms, "");
    std::printf("window / floor, run by run: median %.2f (target 2)\n", Median(ratios));
    std::fflush(stdout);
}

void ReportSelection(double total_ms) {
    std::printf("new selection refills the history list: %.2f ms each (target 20 ms)\n",
                total_ms / kSelections);
    std::fflush(stdout);
}

}  // namespace bench
