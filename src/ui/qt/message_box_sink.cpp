#include "ui/qt/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

void MessageBoxSink::Show(platform::MessageLevel level, const std::string& title,
                          const std::string& text) {
    QString lines = QString::fromStdString(text);
    lines.replace(u'|', u'\n');
    QMessageBox box(
        level == platform::MessageLevel::kFatal ? QMessageBox::Critical : QMessageBox::Warning,
        QString::fromStdString(title), lines, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorMessage"));
    // The fatal message ends with "Press OK to end this application": the button says so too,
    // whatever language Qt's own texts are in.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // A busy cursor left by a running operation would hide that the box waits for a click.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
}

}  // namespace ui
