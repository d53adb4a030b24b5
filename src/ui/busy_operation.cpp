#include "ui/busy_operation.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/pictures.h"

namespace ui {

BusyOperation::BusyOperation(QWidget* window) : window_(window) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    running_.start();
}

BusyOperation::~BusyOperation() {
    progress_window_.reset();
    QApplication::restoreOverrideCursor();
}

backup::ProgressCallback BusyOperation::callback() {
    return [this](const backup::Progress& progress) { Report(progress); };
}

void BusyOperation::ShowProgressWindow() {
    progress_window_ = std::make_unique<QDialog>(window_);
    progress_window_->setObjectName(QStringLiteral("Progress"));
    progress_window_->setWindowTitle(window_->windowTitle());
    progress_window_->setWindowModality(Qt::ApplicationModal);
    // It closes by itself: no close button and no key closes it.
    progress_window_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(progress_window_.get());
    count_ = new QLabel(progress_window_.get());
    count_->setObjectName(QStringLiteral("ProgressCount"));
    bar_ = new QProgressBar(progress_window_.get());
    copying_ = new QLabel(progress_window_.get());
    copying_->setObjectName(QStringLiteral("ProgressFile"));
    copying_->setMinimumWidth(window_->width() * 2 / 3);
    file_bar_ = new QProgressBar(progress_window_.get());
    file_bar_->setObjectName(QStringLiteral("ProgressFileBytes"));
    file_bar_->setRange(0, kFileBarSteps);
    layout->addWidget(count_);
    layout->addWidget(bar_);
    layout->addWidget(copying_);
    layout->addWidget(file_bar_);
    progress_window_->show();
}

void BusyOperation::Report(const backup::Progress& progress) {
    const qint64 now = running_.elapsed();
    // A wait for another program is shown at once, as it may last; it is told at every try
    // of the lock, so the window repaints meanwhile.
    if (!progress.waiting_for_lock &&
        (now < kShowAfterMs || now - last_refresh_ms_ < kRefreshEveryMs)) {
        return;
    }
    last_refresh_ms_ = now;
    if (!progress_window_) ShowProgressWindow();
    count_->setText(QStringLiteral("%1 de %2 archivos")
                        .arg(PictureN13(static_cast<std::uint32_t>(progress.files_done)),
                             PictureN13(static_cast<std::uint32_t>(progress.files_to_examine))));
    bar_->setRange(0, static_cast<int>(std::max<std::int64_t>(progress.files_to_examine, 1)));
    bar_->setValue(static_cast<int>(progress.files_done));
    if (progress.waiting_for_lock) {
        copying_->setText(
            QStringLiteral("Esperando a otro programa que usa la carpeta de respaldo..."));
    } else if (!progress.copying.empty()) {
        copying_->setText(QStringLiteral("Copiando ") + PictureS255(progress.copying));
    }
    // How far the copy of one long file is; empty between files.
    file_bar_->setValue(
        progress.bytes_to_copy == 0
            ? 0
            : static_cast<int>(std::min(progress.bytes_copied, progress.bytes_to_copy) *
                               kFileBarSteps / progress.bytes_to_copy));
    // Paint, but take no click or key: the operation is still running.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ui
