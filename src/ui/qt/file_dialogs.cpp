#include "ui/qt/file_dialogs.h"

#include <QDir>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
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

// The dialog's listing with its dates in Spanish: Qt's own model writes them in the system's
// language, which is seldom set for a program of this kind.
class SpanishDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kModifiedColumn = 3;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && index.column() == kModifiedColumn && files != nullptr) {
            return SpanishLocale().toString(files->lastModified(mapToSource(index)),
                                            QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QFileDialog* NewAddFilesDialog(const FileDialogTexts& texts, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QString::fromUtf8(texts.title));
    dialog->setObjectName(QString::fromUtf8(ObjectNameOf(texts.which)));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLocale(SpanishLocale());
    dialog->setProxyModel(new SpanishDates(dialog));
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
