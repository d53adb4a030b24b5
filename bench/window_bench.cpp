// The window's start and its history list against their targets, printed, never asserted:
//   - from process start to the window shown with both lists filled, over a catalogue of
//     10,000 watched files and 200,000 versions: at most 300 ms, and at most twice Qt's own
//     floor (a process that shows an empty window of the same size and font), both measured
//     here, run after run in turn;
//   - a new selection in the files list refills the history list in at most 20 ms;
//   - the rows the lists hold once shown: a page, not the whole table.
// Usage: window_bench [--runs N] [--scratch DIR]. Runs on the offscreen platform unless told
// otherwise by QT_QPA_PLATFORM.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "ui/qt/list_view.h"
#include "ui/qt/qt_units.h"
#include "ui/qt/main_window.h"

extern char** environ;

namespace {

constexpr int kFiles = 10'000;
constexpr int kVersionsPerFile = 20;

class QuietSink : public platform::MessageSink {
public:
    void Show(platform::MessageLevel, const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
};

std::string FilePath(int i) {
    return "/HOME/ANA/PROYECTOS/F" + std::to_string(100000 + i) + ".APP";
}

void Prepare(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "backups");
    std::filesystem::current_path(folder);
    QuietSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    catalogue::Catalogue catalogue(errors);
    const catalogue::OpenSet tables{&catalogue.archivos(), &catalogue.historial()};
    catalogue::Archivos& archivos = catalogue.archivos();
    catalogue::Historial& historial = catalogue.historial();
    archivos.BeginTransaction();
    historial.BeginTransaction();
    for (int i = 0; i < kFiles; ++i) {
        archivos.ARC = {FilePath(i), 1234567, 77986, platform::PackTime(3'420'001)};
        archivos.Add();
        for (int v = 0; v < kVersionsPerFile; ++v) {
            historial.HIS = {FilePath(i),
                             ".\\BACKUPS\\V" + std::to_string(i) + "-" + std::to_string(v), 1234567,
                             77986 - v, platform::PackTime(3'420'001)};
            historial.Add();
        }
    }
    historial.Commit();
    archivos.Commit();
}

// The child: shows the window (or Qt's empty floor), says "shown" and ends.
int Child(const std::string& what, int argc, char** argv) {
    QApplication application(argc, argv);
    QuietSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    catalogue::Catalogue catalogue(errors);
    platform::IniFile ini("ARCAVEX.INI");
    const auto files = platform::NewRealFileSystem();
    ui::WindowContext context{errors, ini, catalogue, *files, "."};
    std::unique_ptr<QWidget> window;
    if (what == "empty") {
        window = std::make_unique<QWidget>();
        window->setFont(ui::WindowFont(10, window->logicalDpiY()));
        window->setFixedSize(ui::ToPixels(ui::UnitsOf(window->font()), QSize(483, 228)));
    } else {
        window = std::make_unique<ui::MainWindow>(context);
    }
    window->show();
    QApplication::processEvents();
    window->repaint();
    if (what == "select") {
        auto* files_view = window->findChild<ui::ListView*>("LIST");
        auto* history_view = window->findChild<ui::ListView*>("LIST_2");
        std::printf("rows in the lists once shown: files %d of %d, history %d\n",
                    files_view->model()->rowCount(), kFiles, history_view->model()->rowCount());
        QElapsedTimer timer;
        timer.start();
        constexpr int kSelections = 50;
        for (int i = 1; i <= kSelections; ++i) files_view->SelectRow(i);
        std::printf("new selection refills the history list: %.2f ms each (target 20 ms)\n",
                    static_cast<double>(timer.nsecsElapsed()) / 1e6 / kSelections);
        return 0;
    }
    std::puts("shown");
    std::fflush(stdout);
    std::_Exit(0);  // the figure is up to the window shown, not its teardown
}

// Milliseconds from spawning `what` to its "shown".
double TimeToShown(const std::string& self, const std::string& what) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::string child = "--child", mode = what;
    char* argv[] = {const_cast<char*>(self.c_str()), child.data(), mode.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ) != 0) return -1;
    close(pipe_ends[1]);
    char buffer[16];
    const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    const auto shown = std::chrono::steady_clock::now();
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (got <= 0) return -1;
    return std::chrono::duration<double, std::milli>(shown - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") return Child(argv[2], argc, argv);
    int runs = 7;
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "arcavex-window-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--scratch") scratch = argv[i + 1];
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::filesystem::remove_all(scratch);
    Prepare(scratch);
    std::printf("catalogue: %d watched files, %d versions\n", kFiles, kFiles * kVersionsPerFile);

    std::vector<double> window, empty, ratios;
    TimeToShown(self, "window");  // warm-up
    for (int run = 0; run < runs; ++run) {
        window.push_back(TimeToShown(self, "window"));
        empty.push_back(TimeToShown(self, "empty"));
        ratios.push_back(window.back() / empty.back());
    }
    std::printf(
        "process start to window shown, lists filled: median %.1f ms (min %.1f, max %.1f;"
        " target 300 ms)\n",
        Median(window), *std::min_element(window.begin(), window.end()),
        *std::max_element(window.begin(), window.end()));
    std::printf("Qt's floor, an empty window: median %.1f ms (min %.1f, max %.1f)\n", Median(empty),
                *std::min_element(empty.begin(), empty.end()),
                *std::max_element(empty.begin(), empty.end()));
    std::printf("window / floor, run by run: median %.2f (target 2)\n", Median(ratios));
    std::fflush(stdout);
    std::string child = "--child", mode = "select";
    char* select_argv[] = {const_cast<char*>(self.c_str()), child.data(), mode.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, select_argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
