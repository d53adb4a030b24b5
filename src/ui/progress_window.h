// When a long operation's progress window shows and what it says: once the operation has run
// for half a second, brought up to date at most every 50 ms; a wait for another program that
// holds the backup folder shows at once (and at every try of the lock, so the window paints
// meanwhile), with who holds the folder and a button to stop waiting. The engine reports through
// the plain callback this gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

    // The button "Dejar de esperar" was pressed: the wait shown is given up at once, or at the
    // next report. A press while no wait is shown (a late one) does nothing.
    void AskToStopWaiting();
    // Who held the backup folder when the wait for it was given up, in its words; empty when no
    // wait was (or its holder said nothing).
    const std::string& given_up_holder() const { return given_up_holder_; }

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
    bool offering_stop_ = false;  // the last texts shown offered to stop waiting
    bool stop_asked_ = false;
    std::string given_up_holder_;
};

}  // namespace ui
