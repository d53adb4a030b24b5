#include "ui/qt/progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

ProgressDialog::ProgressDialog(QWidget* window, const std::function<void()>& stop_waiting)
    : QDialog(window) {
    setObjectName(QStringLiteral("Progress"));
    setWindowModality(Qt::ApplicationModal);
    // It closes by itself: no close button and no key closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("ProgressCount"));
    bar_ = new QProgressBar(this);
    copying_ = new QLabel(this);
    copying_->setObjectName(QStringLiteral("ProgressFile"));
    copying_->setMinimumWidth(window->width() * 2 / 3);
    file_bar_ = new QProgressBar(this);
    file_bar_->setObjectName(QStringLiteral("ProgressFileBytes"));
    file_bar_->setRange(0, kFileBarSteps);
    holder_ = new QLabel(this);
    holder_->setObjectName(QStringLiteral("ProgressHolder"));
    holder_->setWordWrap(true);
    holder_->setTextFormat(Qt::PlainText);  // the holder's words are anybody's
    stop_waiting_ = new QPushButton(QString::fromUtf8(kStopWaitingText), this);
    stop_waiting_->setObjectName(QStringLiteral("ProgressStopWaiting"));
    // Only a deliberate press gives the wait up, never an Enter meant for something else.
    stop_waiting_->setAutoDefault(false);
    stop_waiting_->hide();
    connect(stop_waiting_, &QPushButton::clicked, this, stop_waiting);
    layout->addWidget(count_);
    layout->addWidget(bar_);
    layout->addWidget(copying_);
    layout->addWidget(file_bar_);
    layout->addWidget(holder_);
    layout->addWidget(stop_waiting_, 0, Qt::AlignRight);
}

void ProgressDialog::Show(const ProgressTexts& texts) {
    setWindowTitle(QString::fromStdString(texts.title));
    count_->setText(QString::fromStdString(texts.count));
    bar_->setRange(0, texts.files_to_examine);
    bar_->setValue(texts.files_done);
    // Between two copies the last file's name stays until the next one's.
    if (!texts.file.empty()) copying_->setText(QString::fromStdString(texts.file));
    file_bar_->setValue(texts.file_percent);
    holder_->setText(QString::fromStdString(texts.holder));
    holder_->setVisible(!texts.holder.empty());
    stop_waiting_->setVisible(texts.offers_stop_waiting);
    if (!isVisible()) show();
}

}  // namespace ui
