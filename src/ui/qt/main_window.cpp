#include "ui/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "ui/qt/confirmation_dialog.h"
#include "ui/qt/file_dialogs.h"
#include "ui/qt/list_model.h"
#include "ui/qt/list_view.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/qt_units.h"
#include "ui/qt/version_dialogs.h"

namespace ui {
namespace {

std::size_t IndexOf(ListId list) { return list == ListId::kFiles ? 0 : 1; }

const char* ObjectNameOf(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::kPassIncomplete: return "PassNotice";
        case NoticeKind::kRestoreIncomplete: return "RestoreNotice";
        case NoticeKind::kNotRun: return "NotRunNotice";
        case NoticeKind::kVersionNotDone: return "VersionNotice";
        case NoticeKind::kVerifyResult: return "VerifyNotice";
    }
    return "Notice";
}

bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: return true;
        default: return false;
    }
}

// The version limit's box: a typed number of up to three digits (the picture "n3") is let
// through although it lies beyond 1 to 50, and taken as the nearest end of the range when it is
// accepted. Qt's own box refuses the keystroke instead, so that "99" would become 9.
class LimitSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Acceptable && IsNumber(input)) return QValidator::Intermediate;
        return state;
    }
    void fixup(QString& input) const override {
        if (IsNumber(input))
            input = QString::number(std::clamp(input.toInt(), minimum(), maximum()));
    }

private:
    static bool IsNumber(const QString& input) {
        static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,3}$"));
        return kDigits.match(input).hasMatch();
    }
};

}  // namespace

MainWindow::MainWindow(WindowContext& context)
    : font_(WindowFont(kWindowPoints, logicalDpiY())),
      units_(UnitsOf(font_)),
      logic_(std::make_unique<MainWindowLogic>(context, *this)) {
    setObjectName(kMainProcedure);
    setWindowTitle(QString::fromUtf8(kMainTitle));
    setFont(font_);
    setFixedSize(ToPixels(units_, QSize(kMainWidth, kMainHeight)));
    SetUpControls();
    logic_->Open();
    views_[IndexOf(ListId::kFiles)]->setFocus();
    auto* catalogue_look = new QTimer(this);
    catalogue_look->setObjectName("catalogue_look");
    connect(catalogue_look, &QTimer::timeout, this, [this] { logic_->OnTimerTick(); });
    catalogue_look->start(static_cast<int>(kCatalogueLookMilliseconds));
}

MainWindow::~MainWindow() {
    // The lists ask the logic for their rows: they go before it does.
    for (ListView* view : views_) delete view;
    for (ListModel* model : models_) delete model;
}

void MainWindow::SetUpControls() {
    for (const ControlLayout& layout : kMainControls) {
        const QFont control_font = WindowFont(layout.points, logicalDpiY());
        QWidget* widget = nullptr;
        switch (layout.kind) {
            case ControlKind::kList: {
                const ListId list =
                    layout.control == Control::kFilesList ? ListId::kFiles : ListId::kHistory;
                auto* model = new ListModel(*logic_, list, this);
                auto* view = new ListView(model, units_, control_font, this);
                models_[IndexOf(list)] = model;
                views_[IndexOf(list)] = view;
                connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                        [this, list, view] {
                            if (!showing_) logic_->OnSelection(list, view->SelectedRow());
                        });
                // Right click and the menu key ask for its menu; Shift+F10 as on Windows.
                view->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(view, &QWidget::customContextMenuRequested, this,
                        [this, list](const QPoint& at) { ShowListMenu(list, at); });
                auto* menu_key = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), view, nullptr,
                                               nullptr, Qt::WidgetShortcut);
                connect(menu_key, &QShortcut::activated, this, [this, list, view] {
                    const QRect row = view->visualRect(view->currentIndex());
                    ShowListMenu(list, row.isValid() ? row.center() : QPoint(0, 0));
                });
                widget = view;
                break;
            }
            case ControlKind::kButton: {
                auto* push = new QPushButton(QString::fromUtf8(layout.text), this);
                push->setAutoDefault(false);
                const Control control = layout.control;
                connect(push, &QPushButton::clicked, this,
                        [this, control] { logic_->OnAccepted(control); });
                widget = push;
                break;
            }
            case ControlKind::kSpinBox: {
                limit_ = new LimitSpinBox(this);
                limit_->setRange(catalogue::kLowestLimit, catalogue::kHighestLimit);
                limit_->setSingleStep(1);
                // A typed value is kept within the range by the box and handed on when it is
                // accepted (Enter, or the focus leaving); each arrow step at once.
                limit_->setKeyboardTracking(false);
                limit_->setAccessibleName(QString::fromUtf8(layout.text));
                connect(limit_, &QSpinBox::valueChanged, this, [this](int value) {
                    if (!showing_) logic_->OnLimitAccepted(value);
                });
                widget = limit_;
                break;
            }
            case ControlKind::kPrompt: {
                auto* prompt = new QLabel(QString::fromUtf8(layout.text), this);
                prompt->setBuddy(limit_);
                widget = prompt;
                break;
            }
        }
        widget->setObjectName(QString::fromUtf8(layout.name));
        widget->setFont(control_font);
        widget->setGeometry(
            PlaceOf(units_, layout.x, layout.y, layout.width, layout.height, widget->sizeHint()));
    }
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { logic_->OnHelp(); });
}

ListView* MainWindow::ViewOf(ListId list) const { return views_[IndexOf(list)]; }

void MainWindow::ShowListMenu(ListId list, const QPoint& local) {
    if (busy_) return;
    const QPoint global = ViewOf(list)->viewport()->mapToGlobal(local);
    if (list == ListId::kHistory) {
        if (const auto chosen = RunMenu(this, "HistoryMenu", global, MenuTexts(kHistoryMenu)))
            logic_->OnVersionMenu(kHistoryMenu.at(*chosen).action);
    } else if (const auto chosen = RunMenu(this, "FilesMenu", global, MenuTexts(kFilesMenu))) {
        logic_->OnFilesMenu(kFilesMenu.at(*chosen).action);
    }
}

// --- WindowFace ---

void MainWindow::ShowRows(ListId list, int /*rows*/, int selected) {
    const QScopedValueRollback<bool> showing(showing_, true);
    models_[IndexOf(list)]->Reset();
    ViewOf(list)->SelectRow(selected);
    update();
}

void MainWindow::ShowLimit(int limit) {
    const QScopedValueRollback<bool> showing(showing_, true);
    limit_->setValue(limit);
}

ConfirmationAnswer MainWindow::Confirm(const ConfirmationDialog& dialog) {
    ConfirmationWindow window(dialog, this);
    return window.Run();
}

std::vector<std::string> MainWindow::ChooseFiles(const FileDialogTexts& dialog,
                                                 const std::string& folder) {
    // Each dialog is made at its first use (making one costs more than the rest of the
    // window's start) and then lives as long as the window.
    QFileDialog*& add = add_dialogs_[static_cast<std::size_t>(dialog.which)];
    if (add == nullptr) add = NewAddFilesDialog(dialog, this);
    return RunAddFilesDialog(*add, QString::fromStdString(folder));
}

void MainWindow::ShowNotice(const Notice& notice) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(notice.title),
                    QString::fromStdString(notice.text), QMessageBox::Ok, this);
    box.setObjectName(QString::fromUtf8(ObjectNameOf(notice.kind)));
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8(kMessageButtonText));
    box.exec();
}

std::string MainWindow::ChooseSaveFile(const SaveDialogTexts& dialog) {
    return RunSaveDialog(this, dialog);
}

bool MainWindow::Ask(const Question& question) { return RunQuestion(this, question); }

void MainWindow::ShowComparison(const ComparisonTexts& comparison) {
    RunComparisonWindow(this, comparison);
}

void MainWindow::SetBusy(bool busy) {
    if (busy) {
        busy_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
        return;
    }
    // What the user did meanwhile waits in the queue: it is taken out and dropped before the
    // window takes input again.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    busy_ = false;
}

void MainWindow::ShowProgress(const ProgressTexts& progress) {
    if (!progress_) {
        progress_ = std::make_unique<ProgressDialog>(this, [this] { logic_->OnStopWaiting(); });
    }
    progress_->Show(progress);
    // Paint, but take no click or key: the operation is still running. While it waits for
    // another program the progress window's button takes its press; the event filter still
    // drops whatever reaches the main window.
    QCoreApplication::processEvents(
        progress.offers_stop_waiting ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::CloseProgress() { progress_.reset(); }

void MainWindow::Redisplay() {
    update();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::ApplyPlacement(const Placement& placement) {
    ApplyPlacementTo(*this, placement, units_);
}

Placement MainWindow::CurrentPlacement() const { return PlacementOf(*this, units_); }

void MainWindow::EndWindow() { close(); }

void MainWindow::OpenDocument(const std::string& native_path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(native_path.c_str())));
}

// --- events ---

void MainWindow::closeEvent(QCloseEvent* event) {
    if (logic_->OnCloseRequest()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A button that is not a default lets Enter through to its window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // While busy the main window and its controls take no input; other windows (a message of
    // the error manager waiting for its OK) do.
    if (busy_ && watched->isWidgetType() && IsUserInput(event) &&
        static_cast<QWidget*>(watched)->window() == this) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ui
