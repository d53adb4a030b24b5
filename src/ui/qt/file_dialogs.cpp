#include "ui/qt/file_dialogs.h"

#include <QDir>
#include <QFileSystemModel>
#include <cstring>

#include "ui/qt/spanish.h"

namespace ui {
namespace {

const char* ObjectNameOf(FileDialog which) {
    switch (which) {
        case FileDialog::kApps: return "AddApps";
        case FileDialog::kDcts: return "AddDcts";
        case FileDialog::kOthers: return "AddOthers";
    }
    return "";
}

}  // namespace

QFileDialog* NewAddFilesDialog(const FileDialogTexts& texts, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QString::fromUtf8(texts.title));
    dialog->setObjectName(QString::fromUtf8(ObjectNameOf(texts.which)));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLocale(SpanishLocale());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(texts.mask_description),
                                                        QString::fromUtf8(texts.pattern)));
    // "*.APP" also finds "ventas.app": the masks ignore letter case as on Windows.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    // "*.*" means every file, as it does on Windows, names without a dot included; Qt's
    // wildcard would want a dot. The mask list still shows "*.*".
    if (std::strcmp(texts.pattern, "*.*") == 0) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (model != nullptr) model->setNameFilters({QStringLiteral("*")});
    }
    return dialog;
}

std::vector<std::string> RunAddFilesDialog(QFileDialog& dialog, const QString& working_folder) {
    dialog.setDirectory(working_folder);
    dialog.selectFile(QString());
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& file : dialog.selectedFiles()) {
        chosen.push_back(QDir::toNativeSeparators(file).toStdString());
    }
    return chosen;
}

}  // namespace ui
