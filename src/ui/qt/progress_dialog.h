// The progress window of a long operation, as Qt shows it: a small modal window, made at the
// first report, with how many files are done of those to examine, which file is being copied
// and how far a long copy is. When it shows and what it says are the window logic's
// (ui/progress_window.h). It closes only when it is told to.
#pragma once

#include <QDialog>

#include "ui/window_texts.h"

class QLabel;
class QProgressBar;

namespace ui {

class ProgressDialog : public QDialog {
public:
    explicit ProgressDialog(QWidget* window);

    void Show(const ProgressTexts& texts);

    static constexpr int kFileBarSteps = 100;

private:
    QLabel* count_ = nullptr;
    QLabel* copying_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QProgressBar* file_bar_ = nullptr;  // the bytes of the file being copied, in percent
};

}  // namespace ui
