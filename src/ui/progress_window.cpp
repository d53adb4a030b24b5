#include "ui/progress_window.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "ui/pictures.h"

namespace ui {

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ProgressWindow::ProgressWindow(WindowFace& face, MillisecondClock now, std::string title)
    : face_(face), now_(std::move(now)), title_(std::move(title)), started_(now_()) {}

ProgressWindow::~ProgressWindow() {
    if (shown_) face_.CloseProgress();
}

backup::ProgressCallback ProgressWindow::callback() {
    return [this](const backup::Progress& progress) { Report(progress); };
}

ProgressTexts ProgressWindow::TextsOf(const backup::Progress& progress, const std::string& title) {
    ProgressTexts texts;
    texts.title = title;
    texts.count = PictureN13(static_cast<std::uint32_t>(progress.files_done)) + " de " +
                  PictureN13(static_cast<std::uint32_t>(progress.files_to_examine)) + " archivos";
    texts.files_to_examine = static_cast<int>(std::max<std::int64_t>(progress.files_to_examine, 1));
    texts.files_done = static_cast<int>(std::min<std::int64_t>(
        std::max<std::int64_t>(progress.files_done, 0), texts.files_to_examine));
    if (progress.waiting_for_lock) {
        texts.file = "Esperando a otro programa que usa la carpeta de respaldo...";
        if (!progress.lock_holder.empty()) {
            texts.holder = "La está usando: " + std::string(progress.lock_holder);
        }
        texts.offers_stop_waiting = true;
    } else if (!progress.copying.empty()) {
        texts.file = "Copiando " + PictureS255(progress.copying);
    }
    // How far the copy of one long file is; nothing between files.
    texts.file_percent =
        progress.bytes_to_copy == 0
            ? 0
            : static_cast<int>(std::min(progress.bytes_copied, progress.bytes_to_copy) * 100 /
                               progress.bytes_to_copy);
    return texts;
}

void ProgressWindow::AskToStopWaiting() {
    if (offering_stop_) stop_asked_ = true;
}

void ProgressWindow::Report(const backup::Progress& progress) {
    const std::int64_t now = now_() - started_;
    // A wait for another program is shown at once, as it may last; it is told at every try of
    // the lock, so the window repaints meanwhile and its button can be pressed.
    if (!progress.waiting_for_lock &&
        (now < kShowAfterMs || (shown_ && now - last_refresh_ < kRefreshEveryMs))) {
        return;
    }
    last_refresh_ = now;
    shown_ = true;
    offering_stop_ = progress.waiting_for_lock;
    if (!offering_stop_) stop_asked_ = false;
    // The button may be pressed while the face shows these texts.
    face_.ShowProgress(TextsOf(progress, title_));
    if (offering_stop_ && stop_asked_) {
        given_up_holder_ = std::string(progress.lock_holder);
        progress.StopWaiting();
    }
}

}  // namespace ui
