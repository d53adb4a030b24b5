#include "ui/file_dialogs.h"

#include <QDir>
#include <QFileSystemModel>

namespace ui {
namespace {

struct DialogTexts {
    const char* object_name;
    const char* title;
    const char* mask;
};

DialogTexts TextsOf(ChosenFiles kind) {
    switch (kind) {
        case ChosenFiles::kApps:
            return {"AddApps", "Seleccione los Archivos APP a Agregar", "APLICACIONES (*.APP)"};
        case ChosenFiles::kDcts:
            return {"AddDcts", "Seleccione el archivo DCT", "DICCIONARIOS (*.DCT)"};
        case ChosenFiles::kOthers:
            return {"AddOthers", "Seleccionar Otros Archivos", "All Files (*.*)"};
    }
    return {"", "", ""};
}

}  // namespace

QFileDialog* NewAddFilesDialog(ChosenFiles kind, QWidget* parent) {
    const DialogTexts texts = TextsOf(kind);
    auto* dialog = new QFileDialog(parent, QString::fromUtf8(texts.title));
    dialog->setObjectName(QString::fromUtf8(texts.object_name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QString::fromUtf8(texts.mask));
    // "*.APP" also finds "ventas.app": the masks ignore letter case as on Windows.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    // "*.*" means every file, as it does on Windows, names without a dot included; Qt's
    // wildcard would want a dot. The mask list still shows "*.*".
    if (kind == ChosenFiles::kOthers) {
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
