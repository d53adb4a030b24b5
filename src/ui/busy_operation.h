// A long operation run from the window: while it runs the window shows a busy cursor, takes
// no input (so nobody can start a second operation) and stays painted; once it has run for
// about half a second a small modal progress window shows how many files are done of those
// to examine, which file is being copied and how far a long copy is; a wait for another
// program that holds the backup folder shows it at once. Everything closes by itself when the
// operation ends. The engine reports through the plain callback this gives it.
#pragma once

#include <QElapsedTimer>
#include <memory>

#include "backup/progress.h"

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace ui {

class BusyOperation {
public:
    explicit BusyOperation(QWidget* window);
    ~BusyOperation();
    BusyOperation(const BusyOperation&) = delete;
    BusyOperation& operator=(const BusyOperation&) = delete;

    // For the engine; valid while this object lives.
    backup::ProgressCallback callback();

    // How long an operation runs before its progress window shows, and how often it is
    // brought up to date.
    static constexpr int kShowAfterMs = 500;
    static constexpr int kRefreshEveryMs = 50;

private:
    void Report(const backup::Progress& progress);
    void ShowProgressWindow();

    QWidget* window_;
    QElapsedTimer running_;
    qint64 last_refresh_ms_ = -kRefreshEveryMs;
    std::unique_ptr<QDialog> progress_window_;
    QLabel* count_ = nullptr;
    QLabel* copying_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QProgressBar* file_bar_ = nullptr;  // the bytes of the file being copied, in percent
    static constexpr int kFileBarSteps = 100;
};

}  // namespace ui
