/*
 * Runs one modal dialog per function and hands back a plain value: an entry's index, a path, a yes
 * or no, or nothing. Each dialog lives on the stack of its call, so its widgets are gone when the
 * function returns and no state is shared between calls. Texts come in as UTF-8 and are converted
 * to Qt's strings here.
 */
#include "ui/qt/version_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt/spanish.h"

namespace ui {

std::optional<std::size_t> RunMenu(QWidget* parent, const char* name, const QPoint& global,
                                   const std::vector<const char*>& entries) {
    QMenu menu(parent);
    menu.setObjectName(QString::fromUtf8(name));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The index travels with the action, so two entries with the same text still give
        // different results.
        menu.addAction(QString::fromUtf8(entries[i]))->setData(static_cast<qulonglong>(i));
    }
    const QAction* chosen = menu.exec(global);
    // A dismissed menu gives a null action, which has no data to read.
    if (chosen == nullptr) return std::nullopt;
    return static_cast<std::size_t>(chosen->data().toULongLong());
}

std::string RunSaveDialog(QWidget* parent, const SaveDialogTexts& texts) {
    QFileDialog dialog(parent, QString::fromStdString(texts.title));
    dialog.setObjectName(QStringLiteral("SaveVersion"));
    // Set ahead of the other properties, as Qt wants this option; the locale below works on Qt's
    // own widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The window asks itself, and says more when the file is a watched one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setLocale(SpanishLocale());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QString::fromStdString(texts.folder));
    dialog.selectFile(QString::fromStdString(texts.name));
    // An empty path stands for a cancelled dialog.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Qt separates folders with '/': on Windows C:/a/b.txt becomes C:\a\b.txt.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
}

bool RunQuestion(QWidget* parent, const Question& question) {
    QMessageBox box(question.warning ? QMessageBox::Warning : QMessageBox::Question,
                    QString::fromStdString(question.title), QString::fromStdString(question.text),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("Question"));
    QPushButton* yes =
        box.addButton(QString::fromStdString(question.yes_text), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromStdString(question.no_text), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("Yes"));
    no->setObjectName(QStringLiteral("No"));
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Escape and closing count as a click on the no-button, so they compare unequal here.
    return box.clickedButton() == yes;
}

void RunComparisonWindow(QWidget* parent, const ComparisonTexts& comparison) {
    QDialog window(parent);
    window.setObjectName(QStringLiteral("ComparisonWindow"));
    window.setWindowTitle(QString::fromStdString(comparison.title));
    auto* text = new QPlainTextEdit(QString::fromStdString(comparison.text), &window);
    text->setObjectName(QStringLiteral("ComparisonText"));
    text->setReadOnly(true);
    // Each compared line stays on one row, with its mark at the left edge.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
    // Close has the reject role; without this connection the button would not end exec().
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    window.resize(720, 480);
    window.exec();
}

}  // namespace ui
