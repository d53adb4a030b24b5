#include "ui/qt/progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ui {

ProgressDialog::ProgressDialog(QWidget* window) : QDialog(window) {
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
    layout->addWidget(count_);
    layout->addWidget(bar_);
    layout->addWidget(copying_);
    layout->addWidget(file_bar_);
}

void ProgressDialog::Show(const ProgressTexts& texts) {
    setWindowTitle(QString::fromStdString(texts.title));
    count_->setText(QString::fromStdString(texts.count));
    bar_->setRange(0, texts.files_to_examine);
    bar_->setValue(texts.files_done);
    // Between two copies the last file's name stays until the next one's.
    if (!texts.file.empty()) copying_->setText(QString::fromStdString(texts.file));
    file_bar_->setValue(texts.file_percent);
    if (!isVisible()) show();
}

}  // namespace ui
