// When a long operation's progress window shows and what it says: once the operation has run
// for half a second, brought up to date at most every 50 ms; a wait for another program that
// holds the backup folder shows at once (and at every try of the lock, so the window paints
// meanwhile). The engine reports through the plain callback this gives it.
#pragma once

#include <cstdint>
#include <functional>

#include "backup/progress.h"
#include "ui/window_face.h"

namespace ui {

using MillisecondClock = std::function<std::int64_t()>;
std::int64_t SteadyMilliseconds();

class ProgressWindow {
public:
    static constexpr std::int64_t kShowAfterMs = 500;
    static constexpr std::int64_t kRefreshEveryMs = 50;

    // `title` is the main window's.
    ProgressWindow(WindowFace& face, MillisecondClock now, std::string title);
    // Closes the window when it was shown.
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // For the engine; valid while this object lives.
    backup::ProgressCallback callback();
    bool shown() const { return shown_; }

    // What the window says of `progress`.
    static ProgressTexts TextsOf(const backup::Progress& progress, const std::string& title);

private:
    void Report(const backup::Progress& progress);

    WindowFace& face_;
    MillisecondClock now_;
    std::string title_;
    std::int64_t started_;
    std::int64_t last_refresh_ = 0;
    bool shown_ = false;
};

}  // namespace ui
