#include "ui/qt/run_window.h"

#include <QApplication>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "ui/no_display.h"
#include "ui/qt/main_window.h"
#include "ui/qt/message_box_sink.h"
#include "ui/qt/spanish.h"

namespace ui {
namespace {

void SayNoDisplayAndEnd() {
    std::fputs(kNoDisplayLine, stderr);
    std::fflush(stderr);
    std::_Exit(kNoDisplayStatus);
}

// Whether a window can be shown at all: a platform chosen for Qt, or a display server named.
bool DisplayNamed() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

// A display that is named but cannot be reached makes Qt give up with a fatal message while
// the application starts; that ends the program with the same line instead of a crash.
QtMessageHandler qt_handler = nullptr;
void EndWhenNoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) SayNoDisplayAndEnd();
    if (qt_handler != nullptr) qt_handler(type, context, text);
}

}  // namespace

int RunWindow(WindowContext& context, int argc, char** argv) {
    if (!DisplayNamed()) SayNoDisplayAndEnd();
    qt_handler = qInstallMessageHandler(EndWhenNoDisplay);
    QApplication application(argc, argv);
    qInstallMessageHandler(qt_handler);
    // The program the user started, not the file that holds the window (arcavex-window): the
    // name the desktop groups and names the window by.
    QApplication::setApplicationName(QStringLiteral("arcavex"));

    QTranslator qt_spanish;
    InstallQtSpanish(qt_spanish);

    MessageBoxSink message_boxes;
    platform::MessageSink& without_window = context.errors.sink();
    context.errors.SetSink(message_boxes);
    int status = 0;
    {
        MainWindow window(context);
        window.show();
        status = QApplication::exec();
    }
    // Messages of the shutdown come after the last window.
    context.errors.SetSink(without_window);
    return status;
}

}  // namespace ui
