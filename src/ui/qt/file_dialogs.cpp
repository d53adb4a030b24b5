#include "ui/qt/file_dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <array>
#include <cstring>
#include <utility>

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

// The dialog's listing with its sizes, dates and kinds in Spanish: Qt's own model writes sizes
// and dates in the system's language, which is seldom set for a program of this kind, and its
// Spanish texts leave the kinds that are not a file's type ("Folder") in English.
class SpanishListing : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kSizeColumn = 1;
        constexpr int kTypeColumn = 2;
        constexpr int kModifiedColumn = 3;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files != nullptr) {
            if (index.column() == kSizeColumn && !files->isDir(mapToSource(index))) {
                return SpanishLocale().formattedDataSize(files->size(mapToSource(index)));
            }
            if (index.column() == kModifiedColumn) {
                return SpanishLocale().toString(files->lastModified(mapToSource(index)),
                                                QLocale::ShortFormat);
            }
            if (index.column() == kTypeColumn) {
                return SpanishKind(QIdentityProxyModel::data(index, role).toString());
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static QString SpanishKind(const QString& kind) {
        static const std::array<std::pair<const char*, const char*>, 5> kKinds{{
            {"Folder", "Carpeta"},
            {"Drive", "Unidad"},
            {"Shortcut", "Acceso directo"},
            {"Alias", "Acceso directo"},
            {"Unknown", "Desconocido"},
        }};
        for (const auto& [english, spanish] : kKinds) {
            if (kind == QLatin1String(english)) return QString::fromUtf8(spanish);
        }
        return kind;
    }
};

}  // namespace

QFileDialog* NewAddFilesDialog(const FileDialogTexts& texts, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QString::fromUtf8(texts.title));
    dialog->setObjectName(QString::fromUtf8(ObjectNameOf(texts.which)));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLocale(SpanishLocale());
    dialog->setProxyModel(new SpanishListing(dialog));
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
    // The dialog lives as long as the window: what was chosen or typed the last time goes
    // (selectFile takes no empty name).
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    if (auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
        view->clearSelection();
    }
    std::vector<std::string> chosen;
    const int answer = dialog.exec();
    // Enter on a typed name while its completion shows accepts the dialog, but leaves the
    // completion's popup standing over the main window: it goes with its dialog.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr) completer->popup()->hide();
    }
    if (answer != QDialog::Accepted) return chosen;
    for (const QString& file : dialog.selectedFiles()) {
        chosen.push_back(QDir::toNativeSeparators(file).toStdString());
    }
    return chosen;
}

}  // namespace ui
