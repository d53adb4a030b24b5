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
#include "ui/qt/main_window.h"
#include "ui/qt/qt_units.h"
#include "window_catalogue.h"

extern char** environ;

namespace {

// The child: shows the window (or Qt's empty floor), says "shown" and ends.
int Child(const std::string& what, int argc, char** argv) {
    QApplication application(argc, argv);
    bench::WindowSession session;
    std::unique_ptr<QWidget> window;
    if (what == "empty") {
        window = std::make_unique<QWidget>();
        window->setFont(ui::WindowFont(10, window->logicalDpiY()));
        window->setFixedSize(ui::ToPixels(ui::UnitsOf(window->font()), QSize(483, 228)));
    } else {
        window = std::make_unique<ui::MainWindow>(session.context);
    }
    window->show();
    QApplication::processEvents();
    window->repaint();
    if (what == "select") {
        auto* files_view = window->findChild<ui::ListView*>("LIST");
        auto* history_view = window->findChild<ui::ListView*>("LIST_2");
        std::printf("rows in the lists once shown: files %d of %d, history %d\n",
                    files_view->model()->rowCount(), bench::kWindowFiles,
                    history_view->model()->rowCount());
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= bench::kSelections; ++i) files_view->SelectRow(i);
        bench::ReportSelection(static_cast<double>(timer.nsecsElapsed()) / 1e6);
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
    bench::PrepareWindowCatalogue(scratch);

    std::vector<double> window, empty;
    TimeToShown(self, "window");  // warm-up
    for (int run = 0; run < runs; ++run) {
        window.push_back(TimeToShown(self, "window"));
        empty.push_back(TimeToShown(self, "empty"));
    }
    bench::ReportStartTimes(window, empty, "Qt's floor, an empty window");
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
