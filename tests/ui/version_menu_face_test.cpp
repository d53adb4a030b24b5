// The Qt face of the history list's context menu, on Qt's offscreen platform: the menu comes
// up on a right click and on Shift+F10 with its entries in order, "Abrir" hands a copy of the
// version to the desktop's viewer, and the program's own comparison shows in a read-only
// window.
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>

#include "window_fixture.h"

using ui_testing::WindowFixture;

namespace {

// Both versions get this same day, so the time of day alone, 9:30 or 10:15, tells them apart.
constexpr platform::DayNumber kJuly5th2014 = 77986;

// The parts below the minute are zero, in keeping with the stamps in the version names, which stop
// at the minute: At(9, 30) goes with 140705-0930.
platform::StoredTime At(int hours, int minutes) {
    return platform::PackTime(platform::ClockTimeFrom(hours, minutes, 0, 0));
}

}  // namespace

// Qt Test calls init before and cleanup after each of the other private slots, so each test has a
// fixture of its own. Since the Q_OBJECT class is defined in a .cpp file, the .moc include at the
// end is needed to link.
class VersionMenuFaceTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fixture_ = std::make_unique<WindowFixture>();
        // With no known comparison programs the window falls back on its own comparison, whatever
        // is installed on the machine running the test.
        fixture_->context().comparison_programs = {};
        const std::string archivo = fixture_->CataloguePath("VENTAS.APP");
        // The version files are written by hand and their rows added by hand below, so names in
        // the two places must agree. The working file differs from both versions.
        fixture_->folder().WriteFile("VENTAS.APP", "tres\n");
        fixture_->folder().WriteFile("backups/140705-0930-VENTAS.APP", "uno\n");
        fixture_->folder().WriteFile("backups/140705-1015-VENTAS.APP", "dos\n");
        fixture_->Watch(archivo);
        fixture_->AddVersion(archivo, ".\\BACKUPS\\140705-0930-VENTAS.APP", 4, kJuly5th2014,
                             At(9, 30));
        fixture_->AddVersion(archivo, ".\\BACKUPS\\140705-1015-VENTAS.APP", 4, kJuly5th2014,
                             At(10, 15));
    }
    void cleanup() { fixture_.reset(); }

    void aRightClickOnARowShowsTheMenuAndOpenHandsOnACopy() {
        std::vector<std::string> shown;
        fixture_->context().open_document = [&](const std::string& path) { shown.push_back(path); };
        fixture_->OpenWindow();
        ui::ListView* history = fixture_->HistoryList();
        // Later checks rest on this: row 0 is the 09:30 version, whose name and contents are
        // expected below.
        QCOMPARE(history->SelectedRow(), 0);
        QStringList entries;
        // Must be set up before the click is sent: the entries are checked right after sendEvent,
        // so the menu has to be answered while that call is still running.
        ChooseFromNextMenu("Abrir", entries);
        // visualRect gives viewport coordinates, so the event goes to the viewport with this point
        // and its global counterpart.
        const QPoint at = history->visualRect(history->model()->index(0, 0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, history->viewport()->mapToGlobal(at));
        QApplication::sendEvent(history->viewport(), &click);
        QCOMPARE(entries, QStringList({"Abrir", "Guardar como…", "Comparar con el archivo actual",
                                       "Comparar con la versión anterior"}));
        QCOMPARE(shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(shown[0]).endsWith("/140705-0930-VENTAS.APP"));
        std::ifstream copy(shown[0]);
        std::string bytes;
        std::getline(copy, bytes);
        QCOMPARE(bytes, std::string("uno"));
    }

    void shiftF10ShowsTheMenuAndTheComparisonWindowShowsTheLines() {
        // Keyboard focus needs an active window, so the test waits for it before setFocus.
        QVERIFY(QTest::qWaitForWindowActive(&fixture_->OpenWindow()));
        ui::ListView* history = fixture_->HistoryList();
        // Row 1 is the 10:15 version, which has an older one to be compared with.
        history->SelectRow(1);
        history->setFocus();
        QStringList entries;
        QString shown;
        ChooseFromNextMenu("Comparar con la versión anterior", entries);
        // Set up before the key press as well, because the dialog follows from the menu's choice.
        // If the text box is missing or can be edited, shown stays empty and the last check fails.
        fixture_->AnswerNextDialog([&shown](QWidget* dialog) {
            auto* text = dialog->findChild<QPlainTextEdit*>("ComparisonText");
            if (text != nullptr && text->isReadOnly()) shown = text->toPlainText();
            dialog->close();
        });
        QTest::keyClick(history, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(entries.size(), 4);
        QVERIFY(fixture_->answered());
        QCOMPARE(shown, QString("--- 140705-0930-VENTAS.APP\n+++ 140705-1015-VENTAS.APP\n\n"
                                "- uno\n+ dos\n"));
    }

    void theFilesListsMenuVerifiesTheCopiesAndEndsWithOneNotice() {
        fixture_->OpenWindow();
        ui::ListView* files = fixture_->FilesList();
        QStringList entries;
        QString notice;
        ChooseFromNextMenu("Verificar copias", entries);
        fixture_->AnswerNextDialog([&notice](QWidget* dialog) {
            // The name is checked before the cast, which has no check of its own. Another dialog
            // leaves the notice empty but is still closed, so the test goes on to fail with a
            // message.
            if (dialog->objectName() == "VerifyNotice") {
                notice = static_cast<QMessageBox*>(dialog)->text();
            }
            dialog->close();
        });
        const QPoint at = files->visualRect(files->model()->index(0, 0)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, files->viewport()->mapToGlobal(at));
        QApplication::sendEvent(files->viewport(), &click);
        QCOMPARE(entries, QStringList({"Verificar copias"}));
        QVERIFY2(notice.startsWith("Todas las copias están bien: 2 versiones comprobadas."),
                 qPrintable(notice));
    }

private:
    // Chooses `entry` of the next popup menu once it shows, after noting all its entries.
    void ChooseFromNextMenu(const QString& entry, QStringList& entries) {
        // The timer acts from inside the menu's event loop. As a child of the window it goes with
        // it if no menu comes. It outlives this call, so entry is captured by value, while the
        // caller's entries must still exist when the menu shows.
        auto* poll = new QTimer(&fixture_->window());
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, poll, [poll, entry, &entries] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || !menu->isVisible()) return;
            // Stopped before the choice is made: the entry may open a dialog with its own event
            // loop, where further ticks would run this again.
            poll->stop();
            poll->deleteLater();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                entries << action->text();
                if (action->text() == entry) chosen = action;
            }
            if (chosen != nullptr) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // An entry that is not there closes the menu, so the test fails at its checks and
                // does not hang.
                menu->close();
            }
        });
        poll->start();
    }

    std::unique_ptr<WindowFixture> fixture_;
};

QTEST_MAIN(VersionMenuFaceTest)
#include "version_menu_face_test.moc"
