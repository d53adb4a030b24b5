// The progress window of a long operation, as Qt shows it: a small modal window, made at the
// first report, with how many files are done of those to examine, which file is being copied
// and how far a long copy is; while the operation waits for another program, who that is and
// the button "Dejar de esperar". When it shows and what it says are the window logic's
// (ui/progress_window.h). It closes only when it is told to.
#pragma once

#include <QDialog>
#include <functional>

#include "ui/window_texts.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class ProgressDialog : public QDialog {
public:
    // `stop_waiting` is told of each press of "Dejar de esperar".
    ProgressDialog(QWidget* window, const std::function<void()>& stop_waiting);

    void Show(const ProgressTexts& texts);

    // Neither Escape nor a close request closes it.
    void reject() override {}

    static constexpr int kFileBarSteps = 100;

private:
    QLabel* count_ = nullptr;
    QLabel* copying_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QProgressBar* file_bar_ = nullptr;  // the bytes of the file being copied, in percent
    QLabel* holder_ = nullptr;
    QPushButton* stop_waiting_ = nullptr;
};

}  // namespace ui
