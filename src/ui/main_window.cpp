/*
 * Drives the main window: buttons and the selection in the files list start the work, and the
 * lists show its outcome. Selecting a file sets filtro_archivo_, which decides the versions shown
 * below it. Backup, restore, adding, pruning and recovery go through RunBusy, which holds off
 * closing and list reading until the work ends; the restores and the pruning ask Confirmed first.
 * The constructor opens the tables, builds the controls and then fills them, and an accepted close
 * lets the tables go, stores the placement and gives the procedure name back, once.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "backup/backup.h"
#include "platform/path.h"
#include "platform/text.h"
#include "restore/history_recovery.h"
#include "restore/restore.h"
#include "restore/watched_files.h"
#include "ui/busy_operation.h"
#include "ui/files_model.h"
#include "ui/history_model.h"
#include "ui/list_view.h"
#include "ui/pass_notice.h"
#include "ui/placement.h"

namespace ui {
namespace {

constexpr int kWindowPoints = 10;
constexpr int kControlPoints = 8;
constexpr char kProcedure[] = "Main";
constexpr char kHelpFile[] = ".\\arcavex.chm";

// decodeName turns the path's bytes into text by the file system's encoding, so names with accents
// reach the URL intact.
void OpenWithDesktopViewer(const std::string& native_path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(native_path.c_str())));
}

}  // namespace

// The order counts: the tables are open before any row is read, and the controls exist before the
// settings row fills the limit box and ReloadFiles fills the lists. The procedure name found here
// is kept so that it can be put back at the end.
MainWindow::MainWindow(WindowContext& context)
    : context_(context), font_(WindowFont(kWindowPoints, logicalDpiY())), units_(font_) {
    previous_procedure_ = context_.errors.SetProcedure(kProcedure);
    catalogue::Catalogue& catalogue = context_.catalogue;
    tables_ = std::make_unique<catalogue::OpenSet>(std::initializer_list<catalogue::TableManager*>{
        &catalogue.archivos(), &catalogue.config(), &catalogue.historial()});

    setObjectName(kProcedure);
    setWindowTitle(QStringLiteral("Quelvar - Tivasco"));
    setFont(font_);
    setFixedSize(units_.ToPixels(QSize(483, 228)));
    SetUpControls();
    RestorePlacement(context_.ini, kProcedure, *this, units_, Frame::kFixedSize);

    // The open-window event: the help file (looked for on each F1), then the settings row.
    ReadOrCreateSettingsRow();
    ReloadFiles();
    files_view_->setFocus();
}

MainWindow::~MainWindow() {
    // A window destroyed without being closed still lets its tables go and gives the
    // procedure name back.
    if (!closed_) context_.errors.SetProcedure(previous_procedure_);
}

// The local helpers borrow control_font and each other by reference, which holds only while this
// function runs. The click handlers outlive it, so they capture nothing but the window.
void MainWindow::SetUpControls() {
    const QFont control_font = WindowFont(kControlPoints, logicalDpiY());
    const auto place = [this, &control_font](QWidget* widget, const char* name, QPoint at,
                                             QSize size) {
        widget->setObjectName(QString::fromUtf8(name));
        widget->setFont(control_font);
        // Asked for after setFont, since the natural size depends on the font.
        const QSize hint = widget->sizeHint();
        // A size of 0 is the control's natural size.
        widget->setGeometry(
            QRect(units_.ToPixels(at),
                  QSize(size.width() ? units_.ToPixelsX(size.width()) : hint.width(),
                        size.height() ? units_.ToPixelsY(size.height()) : hint.height())));
    };
    const auto button = [this, &place](const char* name, const char* text, QPoint at, QSize size,
                                       const std::function<void()>& handler) {
        auto* push = new QPushButton(QString::fromUtf8(text), this);
        push->setAutoDefault(false);
        place(push, name, at, size);
        connect(push, &QPushButton::clicked, this, handler);
    };

    // In the order of the control numbers, which is also the order of the focus.
    files_model_ = new FilesModel(context_.catalogue, this);
    files_view_ = new ListView(files_model_, units_, control_font, this);
    place(files_view_, "LIST", {5, 6}, {390, 88});
    // The connection belongs to the view's present selection model. Giving the view another model
    // later would replace that object and leave OnFilesSelection uncalled.
    connect(files_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::OnFilesSelection);
    button("LOOKUPFILE", "Agregar Apps", {5, 184}, {78, 12},
           [this] { AddChosen(ChosenFiles::kApps); });
    button("LOOKUPFILE_3", "Agregar DCTs", {94, 184}, {68, 12},
           [this] { AddChosen(ChosenFiles::kDcts); });
    button("BUTTON1", "Copia TODO", {169, 184}, {69, 0}, [this] { RunPass(true); });
    button("BUTTON1_2", "Solo Cambios", {169, 203}, {69, 12}, [this] { RunPass(false); });
    button("BUTTON1_3", "Salir", {398, 184}, {69, 30}, [this] { close(); });
    button("LOOKUPFILE_2", "Agregar Otros", {5, 203}, {78, 12},
           [this] { AddChosen(ChosenFiles::kOthers); });
    button("BUTTON1_4", "Restaurar Todos", {398, 14}, {69, 12}, [this] { RestoreAll(); });
    button("BUTTON1_5", "Quitar del Listado", {94, 203}, {69, 12}, [this] { RemoveSelected(); });
    button("BUTTON1_6", "Restaurar Uno", {398, 33}, {69, 12}, [this] { RestoreSelectedFile(); });

    history_model_ = new HistoryModel(context_.catalogue, this);
    history_view_ = new ListView(history_model_, units_, control_font, this);
    place(history_view_, "LIST_2", {5, 98}, {390, 79});
    button("BUTTON1_7", "Restaurar Uno", {398, 106}, {69, 12},
           [this] { RestoreSelectedVersion(); });

    limit_ = new QSpinBox(this);
    limit_->setRange(catalogue::kLowestLimit, catalogue::kHighestLimit);
    limit_->setSingleStep(1);
    // A typed value is kept within the range by the box and stored when it is accepted
    // (Enter, or the focus leaving); each arrow step is stored at once.
    limit_->setKeyboardTracking(false);
    place(limit_, "CON_TOPE", {321, 184}, {0, 0});
    limit_->setFont(font_);  // size 10, as the window
    // place sized the box for the smaller control font, so its natural size is taken again after
    // the font change.
    limit_->resize(limit_->sizeHint());
    auto* prompt = new QLabel(QStringLiteral("Limite de Versiones"), this);
    place(prompt, "PROMPT1", {248, 186}, {0, 0});
    prompt->setBuddy(limit_);
    limit_->setAccessibleName(prompt->text());

    button("BUTTON1_8", "Quitar Versiones excedentes", {248, 203}, {102, 12},
           [this] { PruneAll(); });
    button("BUTTON1_9", "Recuperar Historial", {398, 126}, {69, 12}, [this] { RecoverHistory(); });

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &MainWindow::OpenHelp);
}

// Needs the open tables and the limit box. An empty table gets one row with the default limit;
// otherwise the first row is read and left in the record for OnLimitChanged to alter.
void MainWindow::ReadOrCreateSettingsRow() {
    catalogue::Config& config = context_.catalogue.config();
    // Plain record operations: a failure is neither tested nor reported.
    if (config.Records() > 0) {
        config.Set();
        config.Next();
    } else {
        config.Clear();
        config.CON.TOPE = catalogue::kDefaultLimit;
        config.Add();
    }
    // Showing the stored limit must not count as a change by the user. A value outside the box's
    // range appears as the nearest bound, and the row keeps its own value until the user changes
    // the box.
    const QSignalBlocker quiet(limit_);
    limit_->setValue(config.CON.TOPE);
    connect(limit_, &QSpinBox::valueChanged, this, &MainWindow::OnLimitChanged,
            Qt::UniqueConnection);
}

void MainWindow::OnLimitChanged(int limit) {
    catalogue::Config& config = context_.catalogue.config();
    // The box's range bounds the value, so a highest limit above 255 would no longer fit this
    // field.
    config.CON.TOPE = static_cast<std::uint8_t>(limit);
    config.Put();
}

// Runs on a selection change, and is called directly by ReloadFiles for an empty list. The filter
// must be set before ReloadHistory, which hands it to the model.
void MainWindow::OnFilesSelection() {
    const std::optional<restore::FilesListRow> row =
        files_model_->RowAt(files_view_->SelectedRow());
    // With no row selected (an empty list) no version is shown: no stored version has an
    // empty source path.
    filtro_archivo_ = row ? platform::SourcePath(row->archivo.view()) : std::string();
    ReloadHistory();
    update();
}

// Keeps the selection on the same file, found again by name because its row number may have
// changed. A file that is gone, or that now lies beyond the loaded rows, leaves the first row
// selected.
void MainWindow::ReloadFiles() {
    // Taken before the reload, which forgets the rows and clears the selection.
    const std::optional<restore::FilesListRow> selected =
        files_model_->RowAt(files_view_->SelectedRow());
    files_model_->Reload(files_model_->rowCount());
    int row = 0;
    if (selected) {
        for (int at = 0; at < files_model_->rowCount(); ++at) {
            if (files_model_->RowAt(at)->archivo == selected->archivo) {
                row = at;
                break;
            }
        }
    }
    // The first row of a filled list is selected at once, so its versions show.
    files_view_->SelectRow(row);
    // A model reset clears the selection without a selectionChanged signal, and an empty list has
    // no row to select, so the versions of the former file would stay on show without this call.
    if (files_model_->rowCount() == 0) OnFilesSelection();
}

// Keeps the row number rather than the version, limited to the rows that are left: with row 5
// selected and 3 rows remaining, row 2 is selected. An empty list gives -1.
void MainWindow::ReloadHistory() {
    const int selected = history_view_->SelectedRow();
    history_model_->SetFilter(filtro_archivo_);
    // Asks for enough rows to include the selected one: row 70 needs 71 rows, hence two pages of
    // 64.
    history_model_->Reload(std::max(selected + 1, 0));
    history_view_->SelectRow(std::min(std::max(selected, 0), history_model_->rowCount() - 1));
}

// The answer is left in the shared respuesta_, so it is read straight after the dialog closes and
// before another one can replace it.
bool MainWindow::Confirmed(Confirmation which) {
    Confirm(which, context_, this, respuesta_);
    return respuesta_.Yes();
}

// Runs `operation` at once and returns when it has ended. Callers reload the lists and show
// notices only afterwards, when reading is on again and the window may be closed.
template <typename Operation>
void MainWindow::RunBusy(Operation operation) {
    busy_ = true;
    files_model_->SetReading(false);
    history_model_->SetReading(false);
    {
        // The inner block ends the BusyOperation before the lists may read again.
        BusyOperation busy(this);
        operation(busy.callback());
    }
    files_model_->SetReading(true);
    history_model_->SetReading(true);
    busy_ = false;
}

// A cancelled dialog gives no paths: nothing is added, and the list is still reloaded.
void MainWindow::AddChosen(ChosenFiles kind) {
    // Each dialog is made at its first use (making one costs more than the rest of the
    // window's start) and then lives as long as the window.
    QFileDialog*& dialog = add_dialogs_[static_cast<std::size_t>(kind)];
    if (dialog == nullptr) dialog = NewAddFilesDialog(kind, this);
    const std::vector<std::string> chosen =
        RunAddFilesDialog(*dialog, QString::fromStdString(context_.working_folder));
    RunBusy([&](const backup::ProgressCallback&) {
        for (const std::string& path : chosen) {
            update();
            restore::AddWatchedFile(context_.catalogue, path);
        }
    });
    ReloadFiles();
}

void MainWindow::RunPass(bool copy_all) {
    copy_all_ = copy_all;
    backup::PassResult result;
    RunBusy([&](const backup::ProgressCallback& progress) {
        result = backup::RunBackupPass(context_.catalogue, context_.files, copy_all_, progress);
    });
    // The lists are brought up to date before the notice, which waits for the user; an empty
    // notice text means there is nothing to tell.
    ReloadFiles();
    ReloadHistory();
    if (const QString notice = PassNoticeText(result); !notice.isEmpty()) {
        ShowNotice(QStringLiteral("PassNotice"), QString::fromUtf8(kPassNoticeTitle), notice);
    }
}

// exec returns only when the box is closed, so the box can live on the stack.
void MainWindow::ShowNotice(const QString& object_name, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setObjectName(object_name);
    box.exec();
}

// An ok status shows nothing, which lets callers pass on their result untested.
void MainWindow::ShowNotRun(const platform::Status& why) {
    if (why.ok()) return;
    ShowNotice(QStringLiteral("NotRunNotice"), QStringLiteral("Operación no realizada"),
               QString::fromStdString(why.message()));
}

void MainWindow::RestoreAll() {
    if (!Confirmed(Confirmation::kRestore)) return;
    restore::RestoreResult ran;
    RunBusy([&](const backup::ProgressCallback& progress) {
        ran = restore::RestoreAllFiles(context_.catalogue, context_.files, progress);
    });
    ShowNotRun(ran.refusal);
}

// Acts without a question. With no row selected the operation receives no name. Once the removed
// file is missing from the reloaded list, ReloadFiles falls back to the first row.
void MainWindow::RemoveSelected() {
    const std::optional<restore::FilesListRow> row =
        files_model_->RowAt(files_view_->SelectedRow());
    restore::RemoveSelectedFile(
        context_.catalogue, row ? std::optional<std::string>(row->archivo.str()) : std::nullopt);
    ReloadFiles();
}

void MainWindow::RestoreSelectedFile() {
    // No guard: the question is asked even beside an empty list, which then restores nothing.
    if (!Confirmed(Confirmation::kRestore)) return;
    // Read after the question, so the row is the one selected when the answer is given.
    const std::optional<restore::FilesListRow> row =
        files_model_->RowAt(files_view_->SelectedRow());
    restore::RestoreResult ran;
    RunBusy([&](const backup::ProgressCallback& progress) {
        ran = restore::RestoreSelectedFile(context_.catalogue, context_.files, row, progress);
    });
    ShowNotRun(ran.refusal);
}

// Unlike RestoreSelectedFile, this returns without a question when no version is selected. RowAt
// hands out a copy, so the version chosen before the question is the one restored.
void MainWindow::RestoreSelectedVersion() {
    const std::optional<restore::HistoryListRow> row =
        history_model_->RowAt(history_view_->SelectedRow());
    if (history_model_->rowCount() == 0 || !row) return;
    if (!Confirmed(Confirmation::kRestore)) return;
    restore::RestoreResult ran;
    RunBusy([&](const backup::ProgressCallback& progress) {
        ran = restore::RestoreSelectedVersion(context_.catalogue, context_.files, *row, progress);
    });
    ShowNotRun(ran.refusal);
}

// The versions are reloaded before a refusal is shown, so the list behind the notice is already
// current.
void MainWindow::PruneAll() {
    if (!Confirmed(Confirmation::kDeleteVersions)) return;
    platform::Status ran;
    RunBusy([&](const backup::ProgressCallback& progress) {
        ran = backup::PruneAllVersions(context_.catalogue, context_.files, progress);
    });
    ReloadHistory();
    ShowNotRun(ran);
}

void MainWindow::RecoverHistory() {
    RunBusy([&](const backup::ProgressCallback&) { restore::RecoverHistory(context_.catalogue); });
    update();
    ReloadHistory();
}

void MainWindow::OpenHelp() const {
    // Looked for afresh: the help file may have come, gone or changed its letter case since the
    // window opened. Only a plain file is opened.
    context_.files.BeginOperation();
    // With no such file, F1 does nothing.
    if (!context_.files.Examine(kHelpFile).entry) return;
    // Whole, as a file URL names an absolute path ("./arcavex.chm" would name nothing).
    const std::filesystem::path resolved = platform::PathResolver().Resolve(kHelpFile);
    // Joining keeps `resolved` alone if it is already absolute. Otherwise "/datos" and
    // "./arcavex.chm" give "/datos/./arcavex.chm", which normalising turns into
    // "/datos/arcavex.chm".
    const std::string native_path =
        (std::filesystem::path(context_.working_folder) / resolved).lexically_normal().string();
    // An opener supplied by the context takes the place of the desktop's viewer.
    if (context_.open_document) {
        context_.open_document(native_path);
    } else {
        OpenWithDesktopViewer(native_path);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While an operation runs nothing else happens, closing included.
    if (busy_) {
        event->ignore();
        return;
    }
    event->accept();
    // A window can receive a close event again after it has closed; the steps below must run once,
    // or a later close would overwrite the procedure name set by others since. The destructor
    // reads the same flag.
    if (closed_) return;
    closed_ = true;
    tables_.reset();
    StorePlacement(context_.ini, kProcedure, *this, units_, Frame::kFixedSize);
    context_.errors.SetProcedure(previous_procedure_);
}

}  // namespace ui
