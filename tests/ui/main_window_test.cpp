// The real main window on the offscreen platform, over a real catalogue in a temporary
// working folder: its layout and texts, the two lists and their pictures, the spin box, every
// button with its effect on the files and the catalogue (confirmations answered through the
// real dialogs), and the placements of its three windows.
#include <qpa/qwindowsysteminterface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QCompleter>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include "backup/version_name.h"
#include "support/other_process_lock.h"
#include "ui/progress_window.h"
#include "ui/qt/message_box_sink.h"
#include "ui/qt/qt_units.h"
#include "ui/qt/spanish.h"
#include "window_fixture.h"

namespace {

using testing_support::Local;
using ui_testing::WindowFixture;

// Rows given this day number are expected to show as 5/07/2014 in the lists, and the next number
// as 6/07/2014, so a test gets consecutive days by adding an index to it.
constexpr platform::DayNumber kJuly5th2014 = 77986;

// Counts the paint events of the widget it watches.
class PaintCounter final : public QObject {
public:
    // The base class returns false, so the watched widget still receives the event after it was
    // counted. Returning true here would swallow the paint and change what is being measured.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }
    // Public so that a test can set it back to zero and count from a moment of its own choosing.
    int count = 0;
};

// Builds a time in the packed form the catalogue rows carry, with the last two parts of the clock
// time left at zero. The lists show hours and minutes, so At(9, 30) is read back as " 9:30".
platform::StoredTime At(int hours, int minutes) {
    return platform::PackTime(platform::ClockTimeFrom(hours, minutes, 0, 0));
}

// Qt Test runs each private slot as a test and feeds a slot from the one of the same name ending
// in _data. Most dialogs here are modal: the click that opens one does not return until it is
// closed. A test therefore arms an answer with ConfirmNext or AnswerNextDialog first, then clicks,
// then checks what the answer recorded and what changed in the files and the catalogue.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Called before each test and again before each data row, so that no row sees the files,
    // settings or window of the one before.
    void init() { fixture_ = std::make_unique<WindowFixture>(); }
    // Qt Test also runs this after a test that left early on a failed check, so the window and its
    // folder go away in that case too.
    void cleanup() { fixture_.reset(); }

    // Later checks compare exact pixels worked out from this font's metrics. With a substitute of
    // other widths they would fail in confusing ways, so this test names the real cause and the
    // package to install.
    void theWindowFontIsTimesNewRomanOrItsMetricTwin() {
        // QFontInfo tells which font the system really picked, whereas a QFont would just repeat
        // the family that was asked for.
        const QFontInfo info(ui::WindowFont(10, 96));
        QVERIFY2(info.family() == "Times New Roman" || info.family() == "Liberation Serif",
                 qPrintable("the window font is " + info.family() + "; install fonts-liberation"));
        // 10 points at 96 dpi are 10 * 96 / 72 = 13.3 pixels, taken as 13.
        QCOMPARE(info.pixelSize(), 13);
    }

    // One row per control: its object name, its text, and x, y, width and height in dialog units.
    // A zero width or height means that this side is left to the control and is not compared.
    void controlsStandWhereTheirDialogUnitsPutThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("units");  // width or height 0: the natural size
        // Uses the object name as the row's name too, so a failure report says which control is
        // out of place.
        const auto row = [](const char* name, const char* text, QRect units) {
            QTest::newRow(name) << QString(name) << QString(text) << units;
        };
        row("LOOKUPFILE", "Agregar Apps", {5, 184, 78, 12});
        row("LOOKUPFILE_3", "Agregar DCTs", {94, 184, 68, 12});
        row("BUTTON1", "Copia TODO", {169, 184, 69, 0});
        row("BUTTON1_2", "Solo Cambios", {169, 203, 69, 12});
        row("BUTTON1_3", "Salir", {398, 184, 69, 30});
        row("LOOKUPFILE_2", "Agregar Otros", {5, 203, 78, 12});
        row("BUTTON1_4", "Restaurar Todos", {398, 14, 69, 12});
        row("BUTTON1_5", "Quitar del Listado", {94, 203, 69, 12});
        row("BUTTON1_6", "Restaurar Uno", {398, 33, 69, 12});
        row("BUTTON1_7", "Restaurar Uno", {398, 106, 69, 12});
        row("BUTTON1_8", "Quitar Versiones excedentes", {248, 203, 102, 12});
        row("BUTTON1_9", "Recuperar Historial", {398, 126, 69, 12});
        row("LIST", "Archivos Respaldados", {5, 6, 390, 88});
        row("LIST_2", "Historial de Versiones", {5, 98, 390, 79});
        row("PROMPT1", "Limite de Versiones", {248, 186, 0, 0});
        row("CON_TOPE", "Limite de Versiones", {321, 184, 0, 0});
    }
    // Converts each row's units with the window's own units and compares them with the real
    // geometry. Position is compared for every control, a side only when its unit is not zero, so
    // BUTTON1 has its width checked but not its height.
    void controlsStandWhereTheirDialogUnitsPutThem() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, units);
        ui::MainWindow& window = fixture_->OpenWindow();
        QCOMPARE(window.windowTitle(), QString("Quelvar - Tivasco"));
        const ui::DialogUnits& dlu = window.units();
        QCOMPARE(window.size(), ui::ToPixels(dlu, QSize(483, 228)));
        // The name is looked up after the window opened, and the null check that follows ends the
        // row before a missing control is dereferenced.
        QWidget* widget = fixture_->Find(name.toUtf8().constData());
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->pos(), ui::ToPixels(dlu, units.topLeft()));
        if (units.width() != 0) QCOMPARE(widget->width(), dlu.ToPixelsX(units.width()));
        if (units.height() != 0) QCOMPARE(widget->height(), dlu.ToPixelsY(units.height()));
        // The type of the widget decides where its text is looked for: on a button's face, in a
        // label, or, for the lists and the spin box, which have no caption of their own, in the
        // accessible name.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), text);
            // 8 points at 96 dpi are 10.7 pixels, rounded to 11.
            QCOMPARE(button->font().pixelSize(), 11);  // 8 points
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            // The buddy ties the label to the spin box, so that a mnemonic in the label or a
            // screen reader leads to the right control.
            QCOMPARE(label->buddy(), fixture_->Find("CON_TOPE"));
        } else {
            QCOMPARE(widget->accessibleName(), text);
        }
    }

    // Liberation Serif at 13 pixels (10 points at 96 dpi) is 15 pixels high and writes the 52
    // letters in 380 pixels: (380 / 26 + 1) / 2 = 7 pixels a character, so a horizontal unit
    // is 7/4 pixels and a vertical one 15/8. 483 x 228 units are 845.25 x 427.5 pixels, made
    // 845 x 428; the files list at 5, 6 of 390 x 88 stands at 8.75, 11.25 (9, 11) and is
    // 682.5 x 165 (683 x 165).
    void theDialogUnitsOfTheWindowFontAreAsWorkedOutByHand() {
        const ui::DialogUnits units = ui::UnitsOf(ui::WindowFont(10, 96));
        QCOMPARE(units.base_width(), 7);
        QCOMPARE(units.base_height(), 15);
        ui::MainWindow& window = fixture_->OpenWindow();
        // The numbers worked out above are for 96 dpi. If the platform reported another value,
        // this check would fail before the pixel comparisons and say why.
        QCOMPARE(window.logicalDpiY(), 96);
        QCOMPARE(window.size(), QSize(845, 428));
        QCOMPARE(fixture_->FilesList()->geometry(), QRect(9, 11, 683, 165));
        // "Salir" at 398, 184 of 69 x 30: 696.5, 345 (697, 345), 120.75 x 56.25 (121 x 56).
        QCOMPARE(fixture_->Find("BUTTON1_3")->geometry(), QRect(697, 345, 121, 56));
    }

    // The counts fall on both sides of the eight rows at which the test below expects a scroll
    // bar: 3 stay under it, 12 and 300 go over it.
    void everyColumnIsSeenWholeWhenTheListScrolls_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("no scroll bar") << 3;
        QTest::newRow("a scroll bar") << 12;
        QTest::newRow("many pages") << 300;
    }
    // Fills both lists with the same number of rows and checks that the last column still ends
    // inside the viewport, which gets narrower when the vertical scroll bar shows.
    void everyColumnIsSeenWholeWhenTheListScrolls() {
        QFETCH(int, rows);
        const std::string a = fixture_->CataloguePath("a.app");
        for (int i = 0; i < rows; ++i) {
            // Counting from 100 keeps three digits in every name (f100 to f399), so the order by
            // text is also the order by number and f100.app is the first row.
            fixture_->Watch(fixture_->CataloguePath("f" + std::to_string(100 + i) + ".app"), 1234,
                            kJuly5th2014, At(16, 0));
            // Each version belongs to f100.app, the file selected when the window opens. That
            // gives the history list as many rows as the files list, one day apart.
            fixture_->AddVersion(fixture_->CataloguePath("f100.app"),
                                 ".\\BACKUPS\\V" + std::to_string(100 + i), 1, kJuly5th2014 + i,
                                 At(16, 0));
        }
        fixture_->OpenWindow();
        for (ui::ListView* view : {fixture_->FilesList(), fixture_->HistoryList()}) {
            // The scroll bar appears when the view lays itself out, which may be after the window
            // opened, so the check is retried for a while instead of made once.
            QTRY_COMPARE(view->verticalScrollBar()->isVisible(), rows > 8);
            // Column 3 is "Hora", the last one. Its left edge in the viewport plus its width gives
            // the right edge that must not pass the viewport's width.
            const int hora_right = view->columnViewportPosition(3) + view->columnWidth(3);
            QVERIFY2(hora_right <= view->viewport()->width(),
                     qPrintable(QStringLiteral("Hora ends at %1 of %2")
                                    .arg(hora_right)
                                    .arg(view->viewport()->width())));
            // A value of zero means the view did not have to move sideways to show what it shows.
            QCOMPARE(view->horizontalScrollBar()->value(), 0);
            QCOMPARE(view->model()->index(0, 3).data().toString(), QString("16:00"));
        }
    }

    // Moves through a list much longer than one page by keys and by the scroll bar. The last row
    // must be reached in one step, the filter of the window must follow, and no key may shift the
    // columns.
    void endGoesToTheLastRowOfTheWholeListAndNothingScrollsSideways() {
        constexpr int kFiles = 5004;
        {
            // Holds the table open for this block only, so that the test has let it go before the
            // window opens the same table.
            const catalogue::OpenSet tables{&fixture_->catalogue().archivos()};
            catalogue::Archivos& archivos = fixture_->catalogue().archivos();
            // The 5004 rows are added within one transaction and become final together at the
            // commit.
            QVERIFY(archivos.BeginTransaction().ok());
            for (int i = 0; i < kFiles; ++i) {
                // Empties the record first, so that a row carries nothing over from the one added
                // before it.
                archivos.Clear();
                // Five digits throughout keep text order equal to number order. The last row has i
                // = 5003 and is therefore F15003.
                archivos.ARC.ARCHIVO = "/P/F" + std::to_string(10000 + i) + ".APP";
                QVERIFY(archivos.Add().ok());
            }
            QVERIFY(archivos.Commit().ok());
        }
        fixture_->OpenWindow();
        ui::ListView* view = fixture_->FilesList();
        view->setFocus();
        // The full count is known at once, before the user has scrolled. End depends on this: with
        // a count of only the rows read so far it would stop at the end of the first page.
        QCOMPARE(view->model()->rowCount(), kFiles);
        // End alone and End with Control must both lead to the last row.
        for (const QKeyCombination keys :
             {QKeyCombination(Qt::Key_End), QKeyCombination(Qt::ControlModifier, Qt::Key_End)}) {
            QTest::keyClick(view, keys.key(), keys.keyboardModifiers());
            QCOMPARE(view->SelectedRow(), kFiles - 1);
            QCOMPARE(view->currentIndex().data().toString(), QString("/P/F15003.APP"));
            // Moving by key has to update the file whose history is shown, not just the
            // highlighted row.
            QCOMPARE(fixture_->window().filtro_archivo(), std::string("/P/F15003.APP"));
            QCOMPARE(view->horizontalScrollBar()->value(), 0);
            // Goes back to row 0, so the second key combination has the whole way to travel again
            // and cannot pass on the result of the first.
            QTest::keyClick(view, Qt::Key_Home);
            QCOMPARE(view->SelectedRow(), 0);
        }
        // The scroll bar reaches the last row too.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // Looks two pixels above the lower edge of the viewport. The row there must be one of the
        // last two (5002 or 5003). Empty space would give row -1 and fail.
        QTRY_VERIFY(view->indexAt(QPoint(1, view->viewport()->height() - 2)).row() >= kFiles - 2);
        // These are the keys that could move a view sideways. After each one the scroll value and
        // the first column's position must both still be zero.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_End, Qt::Key_Left}) {
            QTest::keyClick(view, key);
            QCOMPARE(view->horizontalScrollBar()->value(), 0);
            QCOMPARE(view->columnViewportPosition(0), 0);
        }
    }

    // Presses the focused button with the main Enter, the keypad's Enter and the space bar. The
    // opened confirmation is the proof that the press went through.
    void enterOnAFocusedButtonPressesIt() {
        fixture_->OpenWindow();
        auto* button = fixture_->Find<QPushButton>("BUTTON1_4");  // Restaurar Todos
        button->setFocus();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            // Armed before the key press, because the press does not return while the dialog is
            // open. BUTTON1 is the dialog's "No-Cancelar", so no file is restored in any round.
            fixture_->ConfirmNext("BUTTON1");
            QTest::keyClick(button, key);
            QVERIFY2(fixture_->answered(), qPrintable(QKeySequence(key).toString()));
        }
    }

    // Checks the stored setting between the typing and the Enter. Storing while typing would save
    // 3 on the way to 35, and a pass run with that value could prune versions the user meant to
    // keep.
    void aTypedLimitIsStoredOnlyOnceItIsAccepted() {
        fixture_->OpenWindow();
        auto* spin = fixture_->Find<QSpinBox>("CON_TOPE");
        spin->setFocus();
        // Selects the shown 20, so that the typed digits replace it and are not inserted beside
        // it.
        spin->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(spin, "35");
        QCOMPARE(fixture_->StoredLimits(), std::vector<int>{20});
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(fixture_->StoredLimits(), std::vector<int>{35});
    }

    // The same pass is run twice, once with a mouse press and once with a key press queued during
    // it, since the two kinds of event reach a button by different ways.
    void whatTheUserDoesDuringAPassIsDroppedNotCarriedOutAfter_data() {
        QTest::addColumn<bool>("click");
        QTest::newRow("a click") << true;
        QTest::newRow("a key") << false;
    }
    // Puts input into the queue while a pass is waiting, lets the pass finish, and then gives the
    // event loop time to show whether anything was kept for later. The final click proves that
    // input is dropped during the pass only.
    void whatTheUserDoesDuringAPassIsDroppedNotCarriedOutAfter() {
        QFETCH(bool, click);
        // False leaves a.app watched but never copied, so the pass started below has a version to
        // store.
        WatchFiles({{"a.app", "bytes"}}, false);
        ui::MainWindow& window = fixture_->window();
        // The events below are sent to the native window, so the window must be on the screen
        // before they are made.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // While this other process holds the backup folder the pass cannot go on, which gives the
        // timers below a known stretch of waiting to act in.
        testing_support::OtherProcessLock other;
        QVERIFY(other.held());
        auto* restore_all = fixture_->Find<QPushButton>("BUTTON1_4");
        QWindow* handle = window.windowHandle();
        // Queued as a display server queues them while the pass waits for the other program:
        // a press of "Restaurar Todos" and a request to close the window.
        QTimer::singleShot(100, &window, [&] {
            if (click) {
                // The press needs the button's centre both in the window's coordinates and in
                // those of the screen, as a real mouse event carries them.
                const QPointF at = restore_all->mapTo(&window, restore_all->rect().center());
                const QPointF global = window.mapToGlobal(at);
                // Asynchronous delivery puts the event in the window system's queue and returns at
                // once. Sent directly, it would be handled inside this timer and would not show
                // what happens to queued input.
                QWindowSystemInterface::handleMouseEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(
                    handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
                QWindowSystemInterface::handleMouseEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(
                    handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
            } else {
                // A key event goes to the window and from there to the widget with the focus, so
                // the button must have it for the space bar to press it.
                restore_all->setFocus();
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QWindowSystemInterface::handleKeyEvent<
                        QWindowSystemInterface::AsynchronousDelivery>(handle, type, Qt::Key_Space,
                                                                      Qt::NoModifier, " ");
                }
            }
            // A close request is queued behind the click or key. If it were carried out later, the
            // window would be gone and its tables let go.
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                handle);
            // Waits another 200 ms before the lock is freed, so that the queued events come due
            // while the pass is still waiting and not after it.
            QTimer::singleShot(200, &window, [&] { other.Release(); });
        });
        // Returns once the pass is over, so the timers above run inside this call and the local
        // objects they refer to are still alive.
        fixture_->Click("BUTTON1_2");
        QCOMPARE(fixture_->HistoryRows(), 1);
        // Whatever is still queued would run now, in the window's own loop.
        fixture_->ConfirmNext("BUTTON1");
        // The answer armed just before this would catch a confirmation opened by a late press, so
        // an unanswered state afterwards means that none opened.
        QTest::qWait(200);
        QVERIFY(!fixture_->answered());
        QVERIFY(window.isVisible());
        QVERIFY(!window.logic().closed());
        // One use means that the window still holds the table, as it does while it is open. A
        // close carried out late would have brought it to zero.
        QCOMPARE(fixture_->catalogue().archivos().use_count(), 1);
        // Afterwards the window takes its events again.
        fixture_->ConfirmNext("BUTTON1");
        // The same button that was ignored during the pass must open its confirmation now.
        QTest::mouseClick(restore_all, Qt::LeftButton);
        QVERIFY(fixture_->answered());
    }

    // Qt's Spanish texts would turn the standard button into another word. The box must say "OK"
    // even with the translator installed.
    void theMessagesButtonSaysOkAsTheFatalTextDoes() {
        QTranslator spanish;
        QVERIFY(ui::InstallQtSpanish(spanish));
        ui::MessageBoxSink sink;
        fixture_->OpenWindow();
        QString button;
        fixture_->AnswerNextDialog([&](QWidget* box) {
            button = qobject_cast<QMessageBox*>(box)->buttons().value(0)->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        sink.Show(platform::MessageLevel::kNotice, "Access Denied", "first");
        // Taken out as soon as the dialog has closed, so the comparison below and later tests run
        // without the translation.
        QCoreApplication::removeTranslator(&spanish);
        QCOMPARE(button, QString("OK"));
    }

    // Opens the file dialog in its detailed view with the Spanish translator installed and copies
    // out the headers and the cells of one file and one folder. They are compared after the dialog
    // has closed.
    void theFileDialogsListSizesTypesAndDatesInSpanish() {
        QTranslator spanish;
        QVERIFY(ui::InstallQtSpanish(spanish));
        // 1536 bytes are exactly 1.5 KiB, a size with a fraction, so that the decimal sign shows
        // in the cell.
        folder().WriteFile("otro.txt", std::string(1536, 't'), Local(2014, 7, 5, 9, 30, 0));
        folder().MakeFolder("carpeta");
        fixture_->OpenWindow();
        QStringList headers, cells, folder_cells;
        // The texts are gathered inside the handler, since the view shows this folder only while
        // the dialog is open.
        fixture_->AnswerNextDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // The other view mode has no columns for size, type and date.
            dialog->setViewMode(QFileDialog::Detail);
            auto* view = dialog->findChild<QTreeView*>("treeView");
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(); ++column) {
                headers << model->headerData(column, Qt::Horizontal).toString();
            }
            // The dialog's model reads the folder in the background. Two rows or more must have
            // arrived before the file and the folder made above can both be found.
            QTRY_VERIFY(model->rowCount(view->rootIndex()) > 1);
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QString name = model->index(row, 0, view->rootIndex()).data().toString();
                // The file's cells and the folder's cells go to separate lists. Entries with other
                // names are skipped by the next line.
                QStringList& into = name == "otro.txt" ? cells : folder_cells;
                if (name != "otro.txt" && name != "carpeta") continue;
                for (int column = 0; column < model->columnCount(); ++column) {
                    into << model->index(row, column, view->rootIndex()).data().toString();
                }
            }
            dialog->reject();
        });
        fixture_->Click("LOOKUPFILE_2");
        QCoreApplication::removeTranslator(&spanish);
        QCOMPARE(headers, (QStringList{"Nombre", "Tamaño", "Tipo", "Última modificación"}));
        QCOMPARE(cells.size(), 4);
        // 1536 / 1024 = 1.5, written with a comma and two decimals.
        QCOMPARE(cells[1], QString("1,50 KiB"));  // the decimal comma
        QCOMPARE(cells[2], QString("documento de texto sencillo"));
        QCOMPARE(cells[3], QString("5/7/14 9:30"));
        QCOMPARE(folder_cells.size(), 4);
        QCOMPARE(folder_cells[2], QString("Carpeta"));
    }

    // Starts with an empty catalogue. Opening the window must itself create the settings row, and
    // the lists, the filter and the focus must be usable with nothing to show.
    void theFirstStartAddsTheSettingsRowWithTwentyAndShowsEmptyLists() {
        ui::MainWindow& window = fixture_->OpenWindow();
        QCOMPARE(fixture_->StoredLimits(), std::vector<int>{20});
        QCOMPARE(fixture_->Find<QSpinBox>("CON_TOPE")->value(), 20);
        QCOMPARE(fixture_->FilesList()->model()->rowCount(), 0);
        QCOMPARE(fixture_->HistoryList()->model()->rowCount(), 0);
        QCOMPARE(window.filtro_archivo(), std::string());
        // The application may have no focus widget when its window is not the active one. The
        // window's own focus widget then gives the answer, so either of the two is accepted.
        QCOMPARE(QApplication::focusWidget() == fixture_->FilesList() ||
                     window.focusWidget() == fixture_->FilesList(),
                 true);
    }

    // The row the spin box was loaded from must be the row it writes back to.
    void aSettingsTableOfSeveralRowsShowsAndRewritesTheFirst() {
        {
            const catalogue::OpenSet tables{&fixture_->catalogue().config()};
            // The limits 7 and 30 differ from each other and from the default 20, so the value
            // shown tells which row was read.
            for (const std::uint8_t limit : {std::uint8_t{7}, std::uint8_t{30}}) {
                fixture_->catalogue().config().CON.TOPE = limit;
                QVERIFY(fixture_->catalogue().config().Add().ok());
            }
        }
        fixture_->OpenWindow();
        auto* spin = fixture_->Find<QSpinBox>("CON_TOPE");
        QCOMPARE(spin->value(), 7);
        spin->stepUp();
        // One step up makes 7 into 8 in the first row. The 30 in the second row must be left
        // alone, and no third row may be added.
        QCOMPARE(fixture_->StoredLimits(), (std::vector<int>{8, 30}));
    }

    // Tries both ends of the range by key and by typing, and reads the stored limit after each
    // change, since that stored value is what decides how many versions are kept.
    void theSpinBoxStaysWithinOneToFiftyAndStoresEachStep() {
        fixture_->OpenWindow();
        auto* spin = fixture_->Find<QSpinBox>("CON_TOPE");
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(fixture_->StoredLimits(), std::vector<int>{21});
        spin->setValue(50);
        // Up at 50 must change neither the shown nor the stored value. The same is tried with Down
        // at 1 further on.
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->value(), 50);
        QCOMPARE(fixture_->StoredLimits(), std::vector<int>{50});
        spin->setValue(1);
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(spin->value(), 1);
        QCOMPARE(fixture_->StoredLimits(), std::vector<int>{1});
        // A typed number (up to three digits) beyond the range is taken as the nearest end of
        // it, never as its first digits: "99" kept as 9 would have the next pass prune to 9.
        for (const auto& [typed, taken] :
             {std::pair{"99", 50}, std::pair{"100", 50}, std::pair{"0", 1}, std::pair{"7", 7}}) {
            // Selects the number left by the previous round, so that the new digits replace it.
            spin->findChild<QLineEdit*>()->selectAll();
            QTest::keyClicks(spin, typed);
            QTest::keyClick(spin, Qt::Key_Return);
            QCOMPARE(spin->value(), taken);
            QCOMPARE(fixture_->StoredLimits(), std::vector<int>{taken});
        }
    }

    // Compares the displayed text of every cell with a sample of each special case: a path that is
    // too long, a file never copied, and a copy made at midnight. Headers, column widths,
    // alignment and font follow.
    void bothListsShowTheirRowsThroughThePictures() {
        const std::string ventas = fixture_->CataloguePath("ventas.app");
        const std::string nuevo = fixture_->CataloguePath("nuevo.dct");
        // "/" + 300 letters + "/X.APP" make 307 characters. Cut to 255, the path shows as the
        // slash and the first 254 letters.
        const std::string largo = "/" + std::string(300, 'L') + "/X.APP";
        fixture_->Watch(ventas, 1234567, kJuly5th2014, At(9, 30));
        fixture_->Watch(nuevo);
        // A date together with the empty time stands for a copy made at midnight and shows 0:00.
        // The file before it has no date either, so both of its cells stay blank.
        fixture_->Watch(largo, 5, kJuly5th2014, platform::kEmptyTime);
        fixture_->AddVersion(largo, ".\\BACKUPS\\140705-0000-X.APP", 5, kJuly5th2014,
                             platform::kEmptyTime);
        fixture_->OpenWindow();
        // The testers check the models for consistent answers and signals while the rest of the
        // test reads them.
        QAbstractItemModelTester files_tester(fixture_->FilesList()->model());
        QAbstractItemModelTester history_tester(fixture_->HistoryList()->model());
        // ARC:INDICE order; the long path is cut to 255 characters; a file never copied shows
        // no date and no time; one copied at midnight shows 0:00.
        QCOMPARE(WindowFixture::Rows(fixture_->FilesList()),
                 (QStringList{QString::fromStdString(largo.substr(0, 255)) + "|5| 5/07/2014| 0:00",
                              QString::fromStdString(nuevo) + "|0||",
                              QString::fromStdString(ventas) + "|1,234,567| 5/07/2014| 9:30"}));
        // The long path sorts first and is therefore selected, so the history list shows its one
        // version.
        QCOMPARE(WindowFixture::Rows(fixture_->HistoryList()),
                 QStringList{".\\BACKUPS\\140705-0000-X.APP|5| 5/07/2014| 0:00"});
        QCOMPARE(fixture_->FilesList()->model()->rowCount(), 3);
        QCOMPARE(fixture_->FilesList()->model()->headerData(0, Qt::Horizontal).toString(),
                 QString("Archivos Respaldados"));
        QCOMPARE(fixture_->HistoryList()->model()->headerData(0, Qt::Horizontal).toString(),
                 QString("Historial de Versiones"));
        QStringList headers;
        // Column 0 carries the list's own title and was compared above. Columns 1 to 3 have the
        // usual headings.
        for (int column = 1; column < 4; ++column) {
            headers
                << fixture_->FilesList()->model()->headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{"Bytes", "Fecha", "Hora"}));
        const ui::DialogUnits& dlu = fixture_->window().units();
        // The path gives way so that the columns fill the list and no more.
        int widths = 0;
        for (int column = 0; column < 4; ++column)
            widths += fixture_->FilesList()->columnWidth(column);
        // The four widths must add up to the viewport's width exactly: more would need sideways
        // scrolling and less would leave a gap.
        QCOMPARE(widths, fixture_->FilesList()->viewport()->width());
        // With 7 pixels to a character, 52 units are 52 * 7 / 4 = 91 pixels, and the 40 of the
        // time column are 70.
        QCOMPARE(fixture_->FilesList()->columnWidth(1), dlu.ToPixelsX(52));
        QCOMPARE(fixture_->FilesList()->columnWidth(3), dlu.ToPixelsX(40));
        // The mask leaves the horizontal part of the alignment, so a vertical flag in the same
        // value does not disturb the comparison.
        QCOMPARE(fixture_->FilesList()
                         ->model()
                         ->index(0, 0)
                         .data(Qt::TextAlignmentRole)
                         .value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(fixture_->FilesList()
                         ->model()
                         ->index(0, 1)
                         .data(Qt::TextAlignmentRole)
                         .value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(QFontInfo(fixture_->FilesList()->font()).pixelSize(), 11);
    }

    // Files and versions are added out of order on purpose. What the lists show must come from
    // sorting and from the selected file, not from the order of entry.
    void theHistoryListFollowsTheFilesSelection() {
        const std::string a = fixture_->CataloguePath("a.app");
        const std::string b = fixture_->CataloguePath("b.app");
        // b is entered before a, and yet a must be the first row and the one selected at the
        // start.
        fixture_->Watch(b);
        fixture_->Watch(a);
        fixture_->AddVersion(b, ".\\BACKUPS\\B2", 2, kJuly5th2014 + 1, At(8, 0));
        fixture_->AddVersion(a, ".\\BACKUPS\\A2", 2, kJuly5th2014, At(10, 0));
        fixture_->AddVersion(a, ".\\BACKUPS\\A1", 1, kJuly5th2014, At(9, 0));
        fixture_->AddVersion(b, ".\\BACKUPS\\B1", 1, kJuly5th2014, At(8, 0));
        ui::MainWindow& window = fixture_->OpenWindow();
        // The first row is selected at once; its versions show oldest first, the first of
        // them selected.
        QCOMPARE(window.filtro_archivo(), a);
        QCOMPARE(fixture_->FilesList()->SelectedRow(), 0);
        QCOMPARE(fixture_->HistoryList()->SelectedRow(), 0);
        QCOMPARE(WindowFixture::Rows(fixture_->HistoryList()),
                 (QStringList{".\\BACKUPS\\A1|1| 5/07/2014| 9:00",
                              ".\\BACKUPS\\A2|2| 5/07/2014|10:00"}));
        // Selecting the other row must change the filter and reload the history. b's two versions
        // are on different days, so here the date decides the order, where a's were ordered by
        // time.
        fixture_->FilesList()->SelectRow(1);
        QCOMPARE(window.filtro_archivo(), b);
        QCOMPARE(WindowFixture::Rows(fixture_->HistoryList()),
                 (QStringList{".\\BACKUPS\\B1|1| 5/07/2014| 8:00",
                              ".\\BACKUPS\\B2|2| 6/07/2014| 8:00"}));
    }

    // Reads a list of several pages from top to bottom through the model, as a view would while
    // scrolling.
    void aLongFilesListIsReadAPageAtATime() {
        constexpr int kFiles = 300;
        {
            const catalogue::OpenSet tables{&fixture_->catalogue().archivos()};
            catalogue::Archivos& archivos = fixture_->catalogue().archivos();
            for (int i = 0; i < kFiles; ++i) {
                archivos.Clear();
                // Four digits in each name, F1000 to F1299, keep the order by text equal to the
                // order by number.
                archivos.ARC.ARCHIVO = "/P/F" + std::to_string(1000 + i) + ".APP";
                QVERIFY(archivos.Add().ok());
            }
        }
        fixture_->OpenWindow();
        QAbstractItemModel* model = fixture_->FilesList()->model();
        QAbstractItemModelTester tester(model);
        // The whole count at once; the rows are read a page at a time as they are shown.
        QCOMPARE(model->rowCount(), kFiles);
        // Going through every row crosses each page border. A page fetched from the wrong place
        // would give a name that does not fit its row number.
        for (int row = 0; row < kFiles; ++row) {
            QCOMPARE(model->index(row, 0).data().toString(), QString("/P/F%1.APP").arg(1000 + row));
        }
    }

    // Follows two files through a first copy, a pass with nothing to do, and a copy after a
    // change. The count of stored versions and both lists are checked along the way.
    void copyEverythingAndOnlyChangesStoreVersionsAndReloadBothLists() {
        folder().MakeFolder("backups");
        folder().WriteFile("a.app", "first", Local(2014, 7, 5, 9, 30, 0));
        folder().WriteFile("b.app", "bee", Local(2014, 7, 5, 9, 31, 0));
        fixture_->Watch(fixture_->CataloguePath("a.app"));
        fixture_->Watch(fixture_->CataloguePath("b.app"));
        fixture_->OpenWindow();
        fixture_->Click("BUTTON1_2");  // Solo Cambios: both never copied
        QCOMPARE(fixture_->HistoryRows(), 2);
        // Two versions were stored, but the list shows one: it is limited to a.app, the file
        // selected at the start. Its name is made from the file's date and time, 5 July 2014 at
        // 09:30.
        QCOMPARE(WindowFixture::Rows(fixture_->HistoryList()),
                 QStringList{".\\BACKUPS\\140705-0930-A.APP|5| 5/07/2014| 9:30"});
        QVERIFY(folder().Exists("backups/140705-0930-A.APP"));
        fixture_->Click("BUTTON1_2");  // nothing changed
        QCOMPARE(fixture_->HistoryRows(), 2);
        // New contents and a new time, 10:00, so the next version gets a name of its own,
        // 140705-1000, beside the first.
        folder().WriteFile("a.app", "second", Local(2014, 7, 5, 10, 0, 0));
        fixture_->Click("BUTTON1");  // Copia TODO
        // The count goes from 2 to 3 and not to 4: b.app has not changed and gets no second
        // version.
        QCOMPARE(fixture_->HistoryRows(), 3);
        // The row in the files list must be reloaded too: 6 bytes for "second" and the new time of
        // 10:00.
        QCOMPARE(WindowFixture::Rows(fixture_->FilesList()).front(),
                 QString::fromStdString(fixture_->CataloguePath("a.app")) + "|6| 5/07/2014|10:00");
        QCOMPARE(fixture_->HistoryList()->model()->rowCount(), 2);
        QCOMPARE(folder().ReadFile("backups/140705-1000-A.APP"), std::string("second"));
    }

    // Makes two of three copies fail and expects a single notice at the end that names both, with
    // the third file stored all the same. The next pass must then pick up just the two that
    // failed.
    void aPassThatCouldNotStoreEveryFileEndsWithOneNoticeSayingWhy() {
        WatchFiles({{"a.app", "one"}, {"b.app", "two"}, {"c.app", "three"}}, false);
        // The first and third copy operations fail. The files are taken in the order a, b, c, so
        // these are the copies of a.app and c.app.
        fixture_->faults().FailCall(testing_support::FileOperation::kCopy, 1);
        fixture_->faults().FailCall(testing_support::FileOperation::kCopy, 3);
        QString title, text;
        int notices = 0;
        // Counts its calls, so that one box per failed file would be noticed. The title and text
        // are kept for the checks after the box has closed.
        fixture_->AnswerNextDialog([&](QWidget* box) {
            ++notices;
            title = box->windowTitle();
            text = qobject_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        fixture_->Click("BUTTON1_2");
        QCOMPARE(notices, 1);
        QCOMPARE(title, QString("Copia incompleta"));
        const QStringList lines = text.split(u'\n');
        // One heading line and one line for each of the two files that failed.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0],
                 QString("2 archivos no se guardaron; la próxima copia los intentará de nuevo:"));
        QVERIFY(
            lines[1].startsWith(QString::fromStdString(fixture_->CataloguePath("a.app")) + ": "));
        QVERIFY(
            lines[2].startsWith(QString::fromStdString(fixture_->CataloguePath("c.app")) + ": "));
        QCOMPARE(fixture_->HistoryRows(), 1);
        // A pass that stores everything says nothing.
        fixture_->AnswerNextDialog([&](QWidget* box) {
            ++notices;
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The injected failures are used up, so this pass stores a.app and c.app: 1 + 2 = 3 rows.
        fixture_->Click("BUTTON1_2");
        // Gives a notice that opens late the time to appear and be counted.
        QTest::qWait(50);
        QCOMPARE(notices, 1);
        QCOMPARE(fixture_->HistoryRows(), 3);
    }

    // Tries the same button first with no and then with yes. The changed file must survive the
    // first round and return to its stored contents in the second.
    void restoreEverythingRunsOnlyAfterYes() {
        WatchFiles({{"a.app", "kept"}});
        // Differs from the stored version, so the file's contents tell whether a restore ran.
        folder().WriteFile("a.app", "changed since");
        fixture_->ConfirmNext("BUTTON1");
        fixture_->Click("BUTTON1_4");
        QVERIFY(fixture_->answered());
        QCOMPARE(folder().ReadFile("a.app"), std::string("changed since"));
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_4");
        QCOMPARE(folder().ReadFile("a.app"), std::string("kept"));
    }

    // Makes the lock unusable and confirms the restore. The user must then see a notice that names
    // the lock file, and the working file must stay as it was.
    void aRestoreThatMustNotRunEndsWithANoticeSayingWhy() {
        WatchFiles({{"a.app", "kept"}});
        folder().WriteFile("a.app", "changed since");
        // The lock of the backup folder cannot be opened for writing.
        std::filesystem::remove(folder().path() / "backups/.arcavex.lock");
        folder().MakeFolder("backups/.arcavex.lock");
        QString title, text;
        // Two dialogs follow one another here. The handler for the notice is armed from inside the
        // handler for the confirmation, before yes is pressed, because the notice can open before
        // that press returns.
        fixture_->AnswerNextDialog([&](QWidget* dialog) {
            fixture_->AnswerNextDialog([&](QWidget* box) {
                title = box->windowTitle();
                text = qobject_cast<QMessageBox*>(box)->text();
                QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::mouseClick(dialog->findChild<QPushButton*>("BUTTON2"), Qt::LeftButton);  // SI
        });
        fixture_->Click("BUTTON1_4");
        QCOMPARE(title, QString("Operación no realizada"));
        QVERIFY2(text.contains(".arcavex.lock"), qPrintable(text));
        QCOMPARE(folder().ReadFile("a.app"), std::string("changed since"));
    }

    // Changes both files and restores one, so that the test can tell the selected file from its
    // neighbour as well as yes from no.
    void restoreOneBesideTheFilesListRestoresTheSelectedFile() {
        WatchFiles({{"a.app", "a kept"}, {"b.app", "b kept"}});
        folder().WriteFile("a.app", "a changed");
        folder().WriteFile("b.app", "b changed");
        // Row 1 is b.app. Row 0 is selected from the start, so a restore that ignored the
        // selection would bring back a.app instead.
        fixture_->FilesList()->SelectRow(1);
        fixture_->ConfirmNext("BUTTON1");
        fixture_->Click("BUTTON1_6");
        QCOMPARE(folder().ReadFile("b.app"), std::string("b changed"));
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_6");
        QCOMPARE(folder().ReadFile("b.app"), std::string("b kept"));
        QCOMPARE(folder().ReadFile("a.app"), std::string("a changed"));
    }

    // The question comes even with no file to restore, and a yes must then be harmless. The button
    // beside the history behaves differently and does not ask when its list is empty.
    void restoreOneBesideAnEmptyFilesListStillAsksAndDoesNothing() {
        fixture_->OpenWindow();
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_6");
        QVERIFY(fixture_->answered());
        QCOMPARE(fixture_->WatchedPaths().size(), std::size_t{0});
    }

    // Stores two versions of one file and brings back the older, which shows that the selected
    // version is used and not simply the newest.
    void restoreOneBesideTheHistoryRestoresTheSelectedVersion() {
        WatchFiles({{"a.app", "one"}});
        folder().WriteFile("a.app", "two", Local(2014, 7, 5, 10, 30, 0));
        // The file now has other contents and a later time, so this pass adds a second version.
        fixture_->Click("BUTTON1_2");
        QCOMPARE(fixture_->HistoryList()->model()->rowCount(), 2);
        // Versions are listed oldest first, so row 0 holds "one". The working file still holds
        // "two", which makes the effect visible.
        fixture_->HistoryList()->SelectRow(0);
        fixture_->ConfirmNext("BUTTON1");
        fixture_->Click("BUTTON1_7");
        QCOMPARE(folder().ReadFile("a.app"), std::string("two"));
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_7");
        QCOMPARE(folder().ReadFile("a.app"), std::string("one"));
    }

    // A watched file without versions leaves the history empty. An armed yes that stays unused
    // shows that no confirmation was opened.
    void restoreOneBesideAnEmptyHistoryAsksNothing() {
        fixture_->Watch(fixture_->CataloguePath("a.app"));
        fixture_->OpenWindow();
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_7");
        // Leaves time for a confirmation that opens late, which would use the armed answer and
        // fail the check below.
        QTest::qWait(50);
        QVERIFY(!fixture_->answered());
    }

    // Gives a yes once and then leaves the same confirmation by other ways: closing it, Escape and
    // Enter. An answer kept from the first time would restore the file again and lose the change.
    void aYesCountsForItsOwnDialogOnly() {
        WatchFiles({{"a.app", "kept"}});
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_4");
        folder().WriteFile("a.app", "changed since");
        // Closed without a button: the answer the earlier dialog gave does not count.
        fixture_->AnswerNextDialog([](QWidget* dialog) { dialog->close(); });
        fixture_->Click("BUTTON1_4");
        // Shows that a second dialog really opened, without which the unchanged file below would
        // prove nothing.
        QVERIFY(fixture_->answered());
        QCOMPARE(folder().ReadFile("a.app"), std::string("changed since"));
        // Escape answers no as well; Enter presses the focused "No-Cancelar".
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            fixture_->AnswerNextDialog([key](QWidget* dialog) {
                // The focus is on the no button when the dialog opens, so an Enter pressed without
                // thinking cancels.
                QCOMPARE(dialog->focusWidget()->objectName(), QString("BUTTON1"));
                QTest::keyClick(dialog, key);
            });
            fixture_->Click("BUTTON1_4");
            QVERIFY(fixture_->answered());
            QCOMPARE(folder().ReadFile("a.app"), std::string("changed since"));
        }
    }

    // Each row has a main window button, the title of the confirmation it opens, and the caption
    // of its yes button. The data row's name is the settings section in which that dialog keeps
    // its placement.
    void theConfirmationsCarryTheirTitlesAndButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("yes");
        QTest::newRow("confirmar") << "BUTTON1_4"
                                   << "Confirma la restauracion:"
                                   << "Si-Sobreescribir archivos";
        QTest::newRow("confirma_2") << "BUTTON1_8"
                                    << "Confirma la eliminacion de Archivos de Respaldo ?"
                                    << "Si-Eliminar Archivos";
    }
    // Reads everything while the dialog is open and compares it afterwards. A comparison that
    // failed inside the handler would leave it before the no button was pressed and the dialog
    // would stay open.
    void theConfirmationsCarryTheirTitlesAndButtons() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, yes);
        fixture_->OpenWindow();
        QString seen_title, seen_yes, seen_no;
        QSize size, dialog_units;
        bool yes_left = false;
        bool no_focused = false;
        fixture_->AnswerNextDialog([&](QWidget* dialog) {
            seen_title = dialog->windowTitle();
            auto* yes_button = dialog->findChild<QPushButton*>("BUTTON2");
            auto* no_button = dialog->findChild<QPushButton*>("BUTTON1");
            seen_yes = yes_button->text();
            seen_no = no_button->text();
            yes_left = yes_button->x() < no_button->x();
            no_focused = dialog->focusWidget() == no_button;
            size = dialog->size();
            // The size is worked out from the dialog's own font rather than the main window's: 212
            // x 34 units.
            dialog_units = ui::ToPixels(ui::UnitsOf(dialog->font()), QSize(212, 34));
            QTest::mouseClick(no_button, Qt::LeftButton);
        });
        fixture_->Click(button.toUtf8().constData());
        QCOMPARE(seen_title, title);
        QCOMPARE(seen_yes, yes);
        QCOMPARE(seen_no, QString("No-Cancelar"));
        QVERIFY(yes_left);
        QVERIFY(no_focused);
        QCOMPARE(size, dialog_units);
    }

    // Empties the list one file at a time. Removing a file from the list must not open a dialog,
    // and the versions already stored stay in the catalogue.
    void removingTheSelectedFileAsksNothingAndKeepsItsVersions() {
        fixture_->Watch(fixture_->CataloguePath("a.app"));
        fixture_->Watch(fixture_->CataloguePath("b.app"));
        fixture_->AddVersion(fixture_->CataloguePath("a.app"), ".\\BACKUPS\\A1", 1, kJuly5th2014,
                             At(9, 0));
        fixture_->OpenWindow();
        // An answer is armed only to catch a dialog that should not come, and the check after the
        // click expects it to be unused.
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_5");
        QVERIFY(!fixture_->answered());
        QCOMPARE(fixture_->WatchedPaths(),
                 std::vector<std::string>{fixture_->CataloguePath("b.app")});
        QCOMPARE(fixture_->FilesList()->model()->rowCount(), 1);
        // The version of a.app is still in the catalogue although its file is no longer listed.
        QCOMPARE(fixture_->HistoryRows(), 1);
        fixture_->Click("BUTTON1_5");
        fixture_->Click("BUTTON1_5");  // an empty list removes nothing
        QCOMPARE(fixture_->WatchedPaths().size(), std::size_t{0});
        // With no row left the filter must be empty, and the history list must be empty with it.
        QCOMPARE(fixture_->window().filtro_archivo(), std::string());
        QCOMPARE(fixture_->HistoryList()->model()->rowCount(), 0);
    }

    // Each choice mixes new files with one already watched, except the one for DCTs. The last
    // column lists what should be added, in the order chosen.
    void theAddDialogsAddEveryChosenFileOnceAndLeaveTheWorkingFolder_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("added");  // after "tres.app", already watched
        // TRES.APP is the watched tres.app in other letters. It must count as the same file and
        // not be added again.
        QTest::newRow("Agregar Apps")
            << "LOOKUPFILE"
            << "Seleccione los Archivos APP a Agregar"
            << "APLICACIONES (*.APP)" << QStringList{"uno.app", "TRES.APP", "cuatro.app"}
            << QStringList{"uno.app", "cuatro.app"};
        QTest::newRow("Agregar DCTs: several at once, although its title speaks of one")
            << "LOOKUPFILE_3"
            << "Seleccione el archivo DCT"
            << "DICCIONARIOS (*.DCT)" << QStringList{"DOS.DCT", "cinco.dct"}
            << QStringList{"DOS.DCT", "cinco.dct"};
        QTest::newRow("Agregar Otros")
            << "LOOKUPFILE_2"
            << "Seleccionar Otros Archivos"
            << "All Files (*.*)" << QStringList{"uno.app", "DOS.DCT", "tres.app"}
            << QStringList{"uno.app", "DOS.DCT"};
    }
    // Types several names into the dialog at once and checks its title, folder, mask and mode,
    // then the list of watched files. A second opening is cancelled and must add nothing.
    void theAddDialogsAddEveryChosenFileOnceAndLeaveTheWorkingFolder() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, mask);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);
        for (const char* name : {"uno.app", "DOS.DCT", "tres.app", "cuatro.app", "cinco.dct"}) {
            folder().WriteFile(name, "bytes");
        }
        fixture_->Watch(fixture_->CataloguePath("tres.app"));
        fixture_->OpenWindow();
        // Kept for comparison after the dialog, because paths relative to the working folder would
        // break if choosing a file changed it.
        const QString working_folder = QDir::currentPath();
        QString seen_title, seen_folder;
        QStringList seen_masks;
        bool several = false;
        fixture_->AnswerNextDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            seen_title = dialog->windowTitle();
            seen_folder = dialog->directory().absolutePath();
            seen_masks = dialog->nameFilters();
            several = dialog->fileMode() == QFileDialog::ExistingFiles;
            QStringList quoted;
            // The dialog takes several names in its one text box when each is in double quotes and
            // a space stands between them.
            for (const QString& name : chosen) quoted << u'"' + name + u'"';
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(quoted.join(u' '));
            // accept is protected in QFileDialog but public in QDialog, so it is called through
            // the base class. The call is virtual and still runs the file dialog's own handling.
            static_cast<QDialog*>(dialog)->accept();
        });
        fixture_->Click(button.toUtf8().constData());
        QCOMPARE(seen_title, title);
        QCOMPARE(seen_masks, QStringList{mask});
        QCOMPARE(seen_folder,
                 QDir(QString::fromStdString(folder().path().string())).absolutePath());
        QVERIFY(several);
        QCOMPARE(QDir::currentPath(), working_folder);
        // The file watched from the start comes first and the new ones follow in the order they
        // were chosen, so the comparison covers order as well as content.
        std::vector<std::string> expected{fixture_->CataloguePath("tres.app")};
        for (const QString& name : added)
            expected.push_back(fixture_->CataloguePath(name.toStdString()));
        QCOMPARE(fixture_->WatchedPaths(), expected);
        QCOMPARE(fixture_->FilesList()->model()->rowCount(), static_cast<int>(expected.size()));
        // Cancelled: nothing added, the list reloaded all the same.
        fixture_->AnswerNextDialog(
            [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
        fixture_->Click(button.toUtf8().constData());
        QCOMPARE(fixture_->WatchedPaths(), expected);
    }

    // Confirms a typed name while the list of completions is still open. The dialog must close
    // with the file added and without leaving that list on the screen.
    void aNameTypedWithItsCompletionShownLeavesNoCompletionBehind() {
        folder().WriteFile("uno.app", "bytes");
        fixture_->OpenWindow();
        QWidget* popup = nullptr;
        fixture_->AnswerNextDialog([&](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            // Typed key by key, because setting the text from code would not bring up the
            // completions.
            QTest::keyClicks(name, "uno.app");
            QTRY_VERIFY(name->completer()->popup()->isVisible());
            // The pointer is kept to look at the list after the dialog has closed. That works
            // because the window keeps its dialogs and does not delete them on closing.
            popup = name->completer()->popup();
            // Enter reaches the name box while the completion shows, as it does on an X display.
            QTest::keyClick(name, Qt::Key_Return);
        });
        fixture_->Click("LOOKUPFILE");
        QVERIFY(fixture_->answered());
        QCOMPARE(fixture_->WatchedPaths(),
                 std::vector<std::string>{fixture_->CataloguePath("uno.app")});
        QVERIFY(popup != nullptr);
        QVERIFY(!popup->isVisible());
    }

    // The window reuses its dialogs, so a name accepted the first time could still be in the box
    // the second time. The next opening must start empty.
    void eachOpeningOfADialogStartsWithNoNameTyped() {
        folder().WriteFile("uno.app", "bytes");
        fixture_->OpenWindow();
        fixture_->AnswerNextDialog([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("uno.app");
            qobject_cast<QDialog*>(dialog)->accept();
        });
        fixture_->Click("LOOKUPFILE");
        QCOMPARE(fixture_->WatchedPaths().size(), 1u);
        // Starts with a text that cannot pass the final check, so the test also fails if the
        // second dialog is never read.
        QString typed = "not looked at";
        fixture_->AnswerNextDialog([&](QWidget* dialog) {
            typed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        fixture_->Click("LOOKUPFILE");
        QCOMPARE(typed, QString());
    }

    // Gives the files each mask should list, in the order sort() puts them: capitals come before
    // small letters.
    void theMasksListTheirFilesInAnyLetterCase_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("Agregar Apps") << "LOOKUPFILE" << QStringList{"VENTAS.APP", "ventas.app"};
        QTest::newRow("Agregar DCTs") << "LOOKUPFILE_3" << QStringList{"datos.Dct"};
        // As on Windows, "*.*" is every file, a name without a dot as well.
        QTest::newRow("Agregar Otros")
            << "LOOKUPFILE_2"
            << QStringList{"LEEME", "VENTAS.APP", "datos.Dct", "otro.txt", "ventas.app"};
    }
    // Opens each dialog over the same five files and compares the names it lists. Two of them
    // differ only in letter case, which needs a file system that tells the two apart.
    void theMasksListTheirFilesInAnyLetterCase() {
        QFETCH(QString, button);
        QFETCH(QStringList, listed);
        for (const char* name : {"ventas.app", "VENTAS.APP", "datos.Dct", "otro.txt", "LEEME"}) {
            folder().WriteFile(name, "1");
        }
        fixture_->OpenWindow();
        // The window keeps each dialog: its second opening lists the same.
        for (int opening = 0; opening < 2; ++opening) {
            QStringList seen;
            fixture_->AnswerNextDialog([&](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                auto* view = dialog->findChild<QAbstractItemView*>("listView");
                QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
                // The listing fills in as the folder is read: wait until it stops growing.
                int rows = 0;
                // Takes a count, waits 50 ms and counts again until the two agree. Reading after
                // the first row alone could miss files that arrive later.
                do {
                    rows = view->model()->rowCount(view->rootIndex());
                    QTest::qWait(50);
                } while (rows != view->model()->rowCount(view->rootIndex()));
                for (int row = 0; row < rows; ++row) {
                    seen << view->model()->index(row, 0, view->rootIndex()).data().toString();
                }
                dialog->reject();
            });
            fixture_->Click(button.toUtf8().constData());
            // The dialog lists folders as well as files. The backup folder is not part of what a
            // mask selects, so it is taken out before comparing.
            seen.removeAll("backups");
            seen.sort();
            QCOMPARE(seen, listed);
        }
    }

    // Stores three versions a minute apart and sets the limit to 2. No must leave all three, and
    // yes must delete the oldest one from both the disk and the catalogue.
    void removingExcessVersionsAfterYesKeepsTheNewestUpToTheLimit() {
        folder().MakeFolder("backups");
        fixture_->Watch(fixture_->CataloguePath("a.app"));
        for (int minute = 0; minute < 3; ++minute) {
            // Uses the program's own naming, so that the file on disk and the catalogue row agree
            // just as after a real copy.
            const std::string name =
                backup::BuildVersionName(backup::kBackupFolder, fixture_->CataloguePath("a.app"),
                                         kJuly5th2014, platform::ClockTimeFrom(9, minute, 0, 0));
            // The name starts with .\BACKUPS\, which is 10 characters long. What follows is the
            // file's name inside the folder.
            folder().WriteFile("backups/" + name.substr(10), "v");
            fixture_->AddVersion(fixture_->CataloguePath("a.app"), name, 1, kJuly5th2014,
                                 At(9, minute));
        }
        fixture_->OpenWindow();
        auto* spin = fixture_->Find<QSpinBox>("CON_TOPE");
        // Setting the value stores it as the limit, so the removal below keeps 2 of the 3
        // versions.
        spin->setValue(2);
        fixture_->ConfirmNext("BUTTON1");
        fixture_->Click("BUTTON1_8");
        QCOMPARE(fixture_->HistoryRows(), 3);
        QCOMPARE(fixture_->HistoryList()->model()->rowCount(), 3);
        fixture_->ConfirmNext("BUTTON2");
        fixture_->Click("BUTTON1_8");
        QCOMPARE(fixture_->HistoryRows(), 2);
        QCOMPARE(fixture_->HistoryList()->model()->rowCount(), 2);
        // The 09:00 version is the oldest and must be gone from the disk too. The one of 09:02
        // must still be there.
        QVERIFY(!folder().Exists("backups/140705-0900-A.APP"));
        QVERIFY(folder().Exists("backups/140705-0902-A.APP"));
    }

    // Puts a version in the older history table, which the window does not show, and expects the
    // button to bring it into the list without the window being opened again.
    void recoveringTheHistoryShowsTheImportedVersions() {
        folder().MakeFolder("backups");
        const std::string a = fixture_->CataloguePath("a.app");
        fixture_->Watch(a);
        {
            const catalogue::OpenSet tables{&fixture_->catalogue().historial2()};
            catalogue::Historial2& older = fixture_->catalogue().historial2();
            older.Clear();
            older.HIS2 = {a, ".\\BACKUPS\\OLD", 3, kJuly5th2014, At(7, 0), 1};
            QVERIFY(older.Add().ok());
        }
        fixture_->OpenWindow();
        // Empty before the button is pressed, so the row seen afterwards can only have come from
        // the import.
        QCOMPARE(fixture_->HistoryList()->model()->rowCount(), 0);
        fixture_->Click("BUTTON1_9");
        QCOMPARE(WindowFixture::Rows(fixture_->HistoryList()),
                 QStringList{".\\BACKUPS\\OLD|3| 5/07/2014| 7:00"});
    }

    // Leaves by the button and checks what must be in order afterwards: the tables let go, the
    // placement written, and the error context empty. A second window then has to open at the
    // stored place.
    void salirStoresThePlacementAndLetsTheTablesGo() {
        ui::MainWindow& window = fixture_->OpenWindow();
        // With units of 7/4 and 15/8 pixels this is 70, 45. These divide evenly, so turning the
        // position back into units gives exactly 40 and 24.
        window.move(window.units().ToPixelsX(40), window.units().ToPixelsY(24));
        QCOMPARE(fixture_->catalogue().archivos().use_count(), 1);
        fixture_->Click("BUTTON1_3");
        QVERIFY(!window.isVisible());
        // The window held each table once. Zero for all three means that closing gave back
        // everything it had opened.
        QCOMPARE(fixture_->catalogue().archivos().use_count(), 0);
        QCOMPARE(fixture_->catalogue().config().use_count(), 0);
        QCOMPARE(fixture_->catalogue().historial().use_count(), 0);
        // The positions are stored in dialog units rather than pixels, together with the two state
        // entries, and a later start reads them again.
        QCOMPARE(fixture_->ini().Read("Main", "Maximize"), std::string("No"));
        QCOMPARE(fixture_->ini().Read("Main", "Minimize"), std::string("No"));
        QCOMPARE(fixture_->ini().Read("Main", "XPos"), std::string("40"));
        QCOMPARE(fixture_->ini().Read("Main", "YPos"), std::string("24"));
        QCOMPARE(fixture_->context().errors.procedure(), std::string());
        fixture_->CloseWindow();
        ui::MainWindow& again = fixture_->OpenWindow();
        QCOMPARE(again.pos(), QPoint(again.units().ToPixelsX(40), again.units().ToPixelsY(24)));
    }

    // The position is there but the Maximize entry is not, so the stored numbers must be ignored
    // and the window must open somewhere else.
    void aPlacementIsReadOnlyWhenMaximizeSaysYesOrNo() {
        fixture_->ini().Write("Main", "XPos", "40");
        fixture_->ini().Write("Main", "YPos", "24");
        ui::MainWindow& window = fixture_->OpenWindow();
        QVERIFY(window.pos() != QPoint(window.units().ToPixelsX(40), window.units().ToPixelsY(24)));
    }

    // Gives one confirmation a stored place, moves it, and then opens the other. Each must use its
    // own settings section, so neither the first place nor the new one may leak into the second.
    void eachConfirmationKeepsItsOwnPlacement() {
        fixture_->ini().Write("confirmar", "Maximize", "No");
        fixture_->ini().Write("confirmar", "Minimize", "No");
        fixture_->ini().Write("confirmar", "XPos", "30");
        fixture_->ini().Write("confirmar", "YPos", "20");
        fixture_->OpenWindow();
        QPoint confirmar_at, confirma_2_at, expected;
        fixture_->AnswerNextDialog([&](QWidget* dialog) {
            confirmar_at = dialog->pos();
            const ui::DialogUnits dlu = ui::UnitsOf(dialog->font());
            // The stored 30, 20 are units of the dialog's own font, so the expected pixels can be
            // worked out only while the dialog is there.
            expected = QPoint(dlu.ToPixelsX(30), dlu.ToPixelsY(20));
            // Moved before it is answered, so that the place written on closing, 50, 60, differs
            // from the one it was opened with.
            dialog->move(dlu.ToPixelsX(50), dlu.ToPixelsY(60));
            QTest::mouseClick(dialog->findChild<QPushButton*>("BUTTON1"), Qt::LeftButton);
        });
        fixture_->Click("BUTTON1_4");
        QCOMPARE(confirmar_at, expected);
        QCOMPARE(fixture_->ini().Read("confirmar", "XPos"), std::string("50"));
        QCOMPARE(fixture_->ini().Read("confirmar", "YPos"), std::string("60"));
        fixture_->AnswerNextDialog([&](QWidget* dialog) {
            confirma_2_at = dialog->pos();
            QTest::mouseClick(dialog->findChild<QPushButton*>("BUTTON1"), Qt::LeftButton);
        });
        fixture_->Click("BUTTON1_8");
        QVERIFY(confirma_2_at != expected);
        QCOMPARE(fixture_->ini().Read("confirma_2", "Maximize"), std::string("No"));
        QCOMPARE(fixture_->ini().Read("confirmar", "XPos"), std::string("50"));
        // After both dialogs have closed, the error context must name the main window's procedure
        // again and not that of a confirmation.
        QCOMPARE(fixture_->context().errors.procedure(), std::string("Main"));
    }

    // Looks at the buttons Qt itself supplies in the file dialog, whose texts come from the
    // installed translation and not from this program.
    void qtsOwnPartsSpeakSpanish() {
        QTranslator spanish;
        QVERIFY2(ui::InstallQtSpanish(spanish),
                 "qtbase_es is missing: install qt6-translations-l10n");
        fixture_->OpenWindow();
        QStringList buttons;
        fixture_->AnswerNextDialog([&](QWidget* dialog) {
            for (auto* button : dialog->findChildren<QPushButton*>()) {
                // The ampersand only marks the mnemonic letter, so it is removed before the
                // captions are compared.
                buttons << button->text().remove(u'&');
            }
            qobject_cast<QDialog*>(dialog)->reject();
        });
        fixture_->Click("LOOKUPFILE_2");
        QCoreApplication::removeTranslator(&spanish);
        QVERIFY2(buttons.contains("Abrir") && buttons.contains("Cancelar"),
                 qPrintable(buttons.join(u',')));
    }

    // A fatal message ends the whole process, so it is raised in a forked child while the test
    // itself goes on in the parent and reads the exit status.
    void aFatalMessageEndsTheProgramWithItsStatusAfterOk() {
        fixture_->OpenWindow();
        const pid_t child = fork();
        if (child == 0) {
            // The child: the window's message box, then the end of the program as start-up
            // sets it up, with the application still running. (Under the leak checker the
            // child reports what it did not free: a fatal message ends without unwinding.)
            ui::MessageBoxSink sink;
            platform::ErrorManager errors(sink, "ABCError.Log");
            QString text;
            fixture_->AnswerNextDialog([&](QWidget* box) {
                text = qobject_cast<QMessageBox*>(box)->text();
                QTest::keyClick(box, Qt::Key_Return);
            });
            // Does not return: the box opens, the armed handler accepts it, and the process ends
            // with the fatal status.
            errors.Throw(platform::MessageId::kOpenFailed,
                         {{"File", "Archivos"}, {"ErrorText", "disk error"}});
            // Without this a child that came back from the message would go on running the
            // remaining tests as a second test program. 99 lets the parent tell that case from the
            // expected status.
            std::_Exit(99);  // not reached when the fatal message ends the program
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // True when the child ended by an exit and not by a signal. The exit status in the next
        // check is meaningful only then.
        QVERIFY2(WIFEXITED(status), "the program did not end by itself");
        QCOMPARE(WEXITSTATUS(status), platform::kFatalExitStatus);
    }

    // The vertical bar in the text separates lines: "first|second" must be shown as two.
    void aNoticeIsAMessageBoxWithOk() {
        ui::MessageBoxSink sink;
        QString title, text;
        fixture_->OpenWindow();
        fixture_->AnswerNextDialog([&](QWidget* box) {
            title = box->windowTitle();
            text = qobject_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        sink.Show(platform::MessageLevel::kNotice, "Access Denied", "first|second");
        QVERIFY(fixture_->answered());
        QCOMPARE(title, QString("Access Denied"));
        QCOMPARE(text, QString("first\nsecond"));
    }

    // Drives the progress window with a clock the test moves by hand, so its delay and its refresh
    // interval are passed without waiting. Each report is checked against the texts and the bar it
    // should give.
    void aLongOperationShowsItsProgressAndABusyCursorUntilItEnds() {
        ui::MainWindow& window = fixture_->OpenWindow();
        // The progress window reads this variable through the lambda below, so adding to it is how
        // time passes in this test.
        std::int64_t now = 0;
        // Sets the waiting cursor, which is separate from the progress window and is taken back by
        // the matching call at the end.
        window.SetBusy(true);
        {
            ui::ProgressWindow busy(
                window, [&now] { return now; }, "Quelvar - Tivasco");
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            const backup::ProgressCallback report = busy.callback();
            report({1, 3, "/P/A.APP", false});  // early: no window yet
            QVERIFY(window.findChild<QDialog*>("Progress") == nullptr);
            // Goes past the delay before which nothing is shown. A short operation therefore ends
            // without a window flashing up.
            now += ui::ProgressWindow::kShowAfterMs + 50;
            report({2, 3, "/P/B.APP", false});
            auto* progress = window.findChild<QDialog*>("Progress");
            QVERIFY(progress != nullptr && progress->isVisible());
            QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
            QCOMPARE(progress->windowTitle(), QString("Quelvar - Tivasco"));
            QCOMPARE(progress->findChild<QLabel*>("ProgressCount")->text(),
                     QString("2 de 3 archivos"));
            QCOMPARE(progress->findChild<QLabel*>("ProgressFile")->text(),
                     QString("Copiando /P/B.APP"));
            auto* file_bytes = progress->findChild<QProgressBar*>("ProgressFileBytes");
            QCOMPARE(file_bytes->value(), 0);
            // Goes past the refresh interval, so the checks that follow do not depend on whether a
            // report that comes sooner is drawn.
            now += ui::ProgressWindow::kRefreshEveryMs + 10;
            // 3 of 12 GiB copied are 25 percent. Both numbers are too large for a signed 32-bit
            // integer, so the share must be worked out in 64 bits.
            report({.files_done = 2,
                    .files_to_examine = 3,
                    .copying = "/P/B.APP",
                    .bytes_copied = std::uint64_t{3} << 30,
                    .bytes_to_copy = std::uint64_t{12} << 30});
            QCOMPARE(file_bytes->value(), 25);
            now += ui::ProgressWindow::kRefreshEveryMs + 10;
            // No file is being copied in this report, so the bar for the file's bytes must fall
            // back to zero and not stay at 25.
            report({3, 3, {}, false});
            QCOMPARE(file_bytes->value(), 0);
            now += ui::ProgressWindow::kRefreshEveryMs + 10;
            report({2, 3, {}, true});
            QVERIFY(progress->findChild<QLabel*>("ProgressFile")->text().startsWith("Esperando"));
        }
        window.SetBusy(false);
        // The block above has ended and the progress window has gone with it.
        QVERIFY(window.findChild<QDialog*>("Progress") == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The clock stays at zero, so the usual delay never runs out. A report that says it is waiting
    // must open the window all the same, since the user would otherwise see a program that does
    // not respond.
    void aWaitForAnotherProgramShowsAtOnce() {
        ui::MainWindow& window = fixture_->OpenWindow();
        ui::ProgressWindow busy(
            window, [] { return std::int64_t{0}; }, "Quelvar - Tivasco");
        busy.callback()({0, 0, {}, true});
        auto* progress = window.findChild<QDialog*>("Progress");
        QVERIFY(progress != nullptr && progress->isVisible());
        QCOMPARE(progress->findChild<QLabel*>("ProgressFile")->text(),
                 QString("Esperando a otro programa que usa la carpeta de respaldo..."));
    }

    // Starts a pass while another process holds the folder. Timers started beforehand ask for a
    // repaint during the wait, read the message, and then free the folder so that the pass can
    // finish.
    void aWaitForAnotherProcessKeepsTheWindowPaintedUntilItLetsGo() {
        WatchFiles({{"a.app", "bytes"}}, false);
        ui::MainWindow& window = fixture_->window();
        testing_support::OtherProcessLock other;
        QVERIFY(other.held());
        PaintCounter paints;
        window.installEventFilter(&paints);
        // Timers run only when the window takes its events while the pass waits; without
        // them the other process would hold the folder until its own limit. The window is
        // asked to repaint, and a few tries of the lock later what it did is looked at.
        QString shown;
        int painted_while_waiting = 0;
        // Notes what was shown and painted before freeing the lock. Paints that come after the
        // release must not be counted as paints made while waiting.
        const auto look_and_release = [&] {
            const auto* progress = window.findChild<QDialog*>("Progress");
            if (progress != nullptr) shown = progress->findChild<QLabel*>("ProgressFile")->text();
            painted_while_waiting = paints.count;
            other.Release();
        };
        QTimer::singleShot(100, &window, [&] {
            // Drops the paints from before this point, so that only those made during the wait are
            // left.
            paints.count = 0;
            // Only asks for a repaint. The paint itself comes when events are handled, which is
            // what the test wants to see happening inside the wait.
            window.update();
            QTimer::singleShot(300, &window, look_and_release);
        });
        // Returns when the pass has ended, which is after the second timer has freed the folder.
        fixture_->Click("BUTTON1_2");
        window.removeEventFilter(&paints);

        QVERIFY(painted_while_waiting > 0);
        QCOMPARE(shown, QString("Esperando a otro programa que usa la carpeta de respaldo..."));
        QCOMPARE(fixture_->HistoryRows(), 1);
        QVERIFY(window.findChild<QDialog*>("Progress") == nullptr);
    }

    // Presses the button that gives up waiting while another process still holds the folder. The
    // pass must end without storing anything, the notice must name the holder, and the window must
    // be ready for use again.
    void dejarDeEsperarShowsOnlyWhileAnotherProgramHoldsTheFolderAndEndsTheWait() {
        WatchFiles({{"a.app", "bytes"}}, false);
        ui::MainWindow& window = fixture_->window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        testing_support::OtherProcessLock other;
        QVERIFY(other.held());
        QString holder;
        bool visible_while_waiting = false;
        // Pressed as a display server delivers a click, queued, once the wait shows its holder.
        QTimer press;
        press.setInterval(20);
        // Looks every 20 ms, because the progress window and the name of the holder appear only
        // some time after the wait has begun.
        QObject::connect(&press, &QTimer::timeout, &window, [&] {
            auto* progress = window.findChild<QDialog*>("Progress");
            if (progress == nullptr) return;
            holder = progress->findChild<QLabel*>("ProgressHolder")->text();
            auto* stop = progress->findChild<QPushButton*>("ProgressStopWaiting");
            visible_while_waiting = stop->isVisible();
            if (holder.isEmpty() || !visible_while_waiting) return;
            // Stops before the click is sent, so that the button is pressed once and not again on
            // the next tick.
            press.stop();
            QCOMPARE(stop->text(), QString("Dejar de esperar"));
            // The progress window is a native window of its own, so the click goes to its handle
            // and not to that of the main window.
            QWindow* handle = progress->windowHandle();
            const QPointF at = stop->mapTo(progress, stop->rect().center());
            const QPointF global = progress->mapToGlobal(at);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        });
        press.start();
        // The notice, once the progress window (modal too) has gone.
        QString notice;
        QTimer answer;
        answer.setInterval(10);
        // Looks for the box on its own timer. While the progress window is the active modal one
        // the cast gives null, and the search goes on until the message box has taken its place.
        QObject::connect(&answer, &QTimer::timeout, &window, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            answer.stop();
            notice = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start();
        fixture_->Click("BUTTON1_2");
        // Freed only after the pass has returned, which shows that the button ended the wait and
        // not the other process.
        other.Release();

        QVERIFY(visible_while_waiting);
        // Only the beginning is compared, since the process number is different on each run.
        QVERIFY2(holder.startsWith("La está usando: lock_holder_tool (process "),
                 qPrintable(holder));
        // The part after "La está usando: " names the program and its process. The notice must
        // repeat exactly that part in its brackets.
        QVERIFY2(notice.contains("No se hizo nada: otro programa estaba usando la carpeta de "
                                 "respaldo (" +
                                 holder.mid(QString("La está usando: ").size()) + ")"),
                 qPrintable(notice));
        QCOMPARE(fixture_->HistoryRows(), 0);
        QVERIFY(window.findChild<QDialog*>("Progress") == nullptr);
        QVERIFY(!window.logic().busy());
    }

    // The counterpart of the test above: while files are being copied, the progress window is
    // shown but neither the button nor the name of a holder is.
    void dejarDeEsperarIsHiddenWhileNothingWaits() {
        ui::MainWindow& window = fixture_->OpenWindow();
        std::int64_t now = 0;
        ui::ProgressWindow busy(
            window, [&now] { return now; }, "Quelvar - Tivasco");
        // Exactly the delay and no more, so this also fixes that the window shows as soon as the
        // delay is reached.
        now += ui::ProgressWindow::kShowAfterMs;
        busy.callback()({1, 2, "/P/A.APP", false});
        auto* progress = window.findChild<QDialog*>("Progress");
        QVERIFY(progress != nullptr && progress->isVisible());
        QVERIFY(!progress->findChild<QPushButton*>("ProgressStopWaiting")->isVisible());
        QVERIFY(!progress->findChild<QLabel*>("ProgressHolder")->isVisible());
    }

    // Covers what may lie in the working folder: nothing, the file, the same name in other
    // letters, a folder of that name, and a help file with another name. An empty second column
    // means that nothing may be opened.
    void f1OpensTheHelpFileWithTheDesktopsViewerWhenItIsThere_data() {
        QTest::addColumn<QString>("made");  // "" nothing, "NAME" a file, "NAME/" a folder
        QTest::addColumn<QString>("opened");
        QTest::newRow("no help file") << ""
                                      << "";
        QTest::newRow("the help file") << "arcavex.chm"
                                       << "arcavex.chm";
        // The path handed on must have the letters used on the disk, not those the program looks
        // for, because the file could not be found otherwise.
        QTest::newRow("in other letters") << "ARCAVEX.CHM"
                                          << "ARCAVEX.CHM";
        QTest::newRow("a folder of its name") << "arcavex.chm/"
                                              << "";
        QTest::newRow("another help file") << "otro.chm"
                                           << "";
    }
    // Replaces the opener with one that only records the path, so no viewer is started. An
    // unwanted call shows up as an extra entry in the list.
    void f1OpensTheHelpFileWithTheDesktopsViewerWhenItIsThere() {
        QFETCH(QString, made);
        QFETCH(QString, opened);
        std::vector<std::string> shown;
        fixture_->context().open_document = [&shown](const std::string& native_path) {
            shown.push_back(native_path);
        };
        ui::MainWindow& window = fixture_->OpenWindow();
        // Keyboard shortcuts work only in the active window, so the key press waits until the
        // window has become active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Made after the window opened: F1 looks for the file each time.
        if (made.endsWith('/')) {
            // The closing slash only marks the row as a folder and is cut off before the folder is
            // made.
            folder().MakeFolder(made.chopped(1).toStdString());
        } else if (!made.isEmpty()) {
            folder().WriteFile(made.toStdString(), "ITSF");
        }
        QTest::keyClick(&window, Qt::Key_F1);
        std::vector<std::string> expected;
        if (!opened.isEmpty())
            expected.push_back((folder().path() / opened.toStdString()).string());
        QCOMPARE(shown, expected);
    }

private:
    // The folder belongs to the fixture, so the reference is good only until cleanup() runs.
    testing_support::TempWorkingFolder& folder() { return fixture_->folder(); }

    // Working files modified at 09:30 on 5 July 2014 with their bytes, watched, the window
    // opened, and (when `copied`) one "Solo Cambios" run over them.
    void WatchFiles(std::initializer_list<std::pair<const char*, const char*>> files,
                    bool copied = true) {
        // Made before the first pass, which stores its copies there.
        folder().MakeFolder("backups");
        for (const auto& [name, bytes] : files) {
            folder().WriteFile(name, bytes, Local(2014, 7, 5, 9, 30, 0));
            fixture_->Watch(fixture_->CataloguePath(name));
        }
        // Opened after the files are watched, so the lists have them from the start and the first
        // file is selected.
        fixture_->OpenWindow();
        if (copied) fixture_->Click("BUTTON1_2");
    }
    // Holds the temporary folder, the catalogue and the window of the running test. It is set
    // between init() and cleanup() only, so it must not be used outside a test.
    std::unique_ptr<WindowFixture> fixture_;
};

}  // namespace

// Supplies a main() that creates the application object the widgets need and then runs the tests
// of this class.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
