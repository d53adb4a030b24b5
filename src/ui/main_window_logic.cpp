#include "ui/main_window_logic.h"

#include <algorithm>
#include <filesystem>

#include "backup/backup.h"
#include "backup/verify.h"
#include "catalogue/settings_row.h"
#include "platform/path.h"
#include "platform/text.h"
#include "restore/history_recovery.h"
#include "restore/watched_files.h"
#include "ui/pass_notice.h"
#include "ui/restore_notice.h"
#include "ui/verify_notice.h"

namespace ui {
namespace {

constexpr char kHelpFile[] = ".\\arcavex.chm";

// While a question of the window's is open, what the user sees stays as it is: a reload could
// move the selection the answer is about.
class QuestionOpen {
public:
    explicit QuestionOpen(int& open) : open_(open) { ++open_; }
    ~QuestionOpen() { --open_; }
    QuestionOpen(const QuestionOpen&) = delete;
    QuestionOpen& operator=(const QuestionOpen&) = delete;

private:
    int& open_;
};

}  // namespace

MainWindowLogic::MainWindowLogic(WindowContext& context, WindowFace& face, MillisecondClock now)
    : context_(context),
      face_(face),
      now_(std::move(now)),
      files_(
          [&catalogue = context.catalogue](const auto& after, std::size_t count) {
              return catalogue::ReadFilesPage(catalogue, after, count);
          },
          [&catalogue = context.catalogue] { return catalogue::CountFilesRows(catalogue); }),
      history_(
          [this](const auto& after, std::size_t count) {
              return catalogue::ReadHistoryPage(context_.catalogue, filtro_archivo_, after, count);
          },
          [this] { return catalogue::CountHistoryRows(context_.catalogue, filtro_archivo_); }) {
    previous_procedure_ = context_.errors.SetProcedure(kMainProcedure);
    catalogue::Catalogue& catalogue = context_.catalogue;
    tables_ = std::make_unique<catalogue::OpenSet>(std::initializer_list<catalogue::TableManager*>{
        &catalogue.archivos(), &catalogue.config(), &catalogue.historial()});
    versions_ = std::make_unique<VersionActions>(
        context_, face_, [this](const std::function<void()>& step) {
            RunBusy([&](const backup::ProgressCallback&) { step(); });
        });
}

MainWindowLogic::~MainWindowLogic() {
    // A window destroyed without being closed still lets its tables go and gives the procedure
    // name back.
    if (!closed_) context_.errors.SetProcedure(previous_procedure_);
}

void MainWindowLogic::Open() {
    if (opened_) return;
    opened_ = true;
    if (const std::optional<Placement> placement =
            ReadPlacement(context_.ini, kMainProcedure, Frame::kFixedSize)) {
        face_.ApplyPlacement(*placement);
    }
    ReadOrCreateSettingsRow();
    ReloadFiles();
    NoteCatalogueSeen();
}

void MainWindowLogic::NoteCatalogueSeen() {
    archivos_stamp_ = context_.catalogue.archivos().ChangeStamp();
    historial_stamp_ = context_.catalogue.historial().ChangeStamp();
    last_look_ = now_();
}

void MainWindowLogic::ReadOrCreateSettingsRow() {
    // Plain record operations: a failure is neither tested nor reported.
    limit_ = catalogue::ReadOrAddSettingsRow(context_.catalogue.config());
    face_.ShowLimit(limit_);
}

// --- events ---

void MainWindowLogic::OnAccepted(Control control) {
    if (busy_ || closed_) return;
    switch (control) {
        case Control::kAddApps: AddChosen(FileDialog::kApps); break;
        case Control::kAddDcts: AddChosen(FileDialog::kDcts); break;
        case Control::kAddOthers: AddChosen(FileDialog::kOthers); break;
        case Control::kCopyAll: RunPass(true); break;
        case Control::kChangesOnly: RunPass(false); break;
        case Control::kExit:
            if (Close()) face_.EndWindow();
            break;
        case Control::kRestoreAll: RestoreAll(); break;
        case Control::kRemoveFile: RemoveSelected(); break;
        case Control::kRestoreFile: RestoreSelectedFile(); break;
        case Control::kRestoreVersion: RestoreSelectedVersion(); break;
        case Control::kPruneAll: PruneAll(); break;
        case Control::kRecoverHistory: RecoverHistory(); break;
        case Control::kFilesList:
        case Control::kHistoryList:
        case Control::kLimit:
        case Control::kLimitPrompt: break;
    }
}

void MainWindowLogic::OnSelection(ListId list, int row) {
    if (busy_ || closed_) return;
    if (list == ListId::kHistory) {
        history_selected_ = row >= 0 && row < history_.count() ? row : -1;
        return;
    }
    SelectFile(row >= 0 && row < files_.count() ? row : -1);
}

void MainWindowLogic::OnLimitAccepted(int value) {
    if (busy_ || closed_) return;
    const int limit = std::clamp<int>(value, catalogue::kLowestLimit, catalogue::kHighestLimit);
    catalogue::Config& config = context_.catalogue.config();
    config.CON.TOPE = static_cast<std::uint8_t>(limit);
    config.Put();  // a plain record write, without the field check
    limit_ = limit;
    if (limit != value) face_.ShowLimit(limit);
}

bool MainWindowLogic::OnCloseRequest() { return Close(); }

void MainWindowLogic::OnHelp() {
    if (busy_ || closed_) return;
    // Looked for afresh: the help file may have come, gone or changed its letter case since the
    // window opened. Only a plain file is opened.
    context_.files.BeginOperation();
    if (!context_.files.Examine(kHelpFile).entry) return;
    // Whole, as a viewer needs an absolute path ("./arcavex.chm" would name nothing).
    const std::filesystem::path resolved = platform::PathResolver().Resolve(kHelpFile);
    const std::string native_path =
        (std::filesystem::path(context_.working_folder) / resolved).lexically_normal().string();
    if (context_.open_document) {
        context_.open_document(native_path);
    } else {
        face_.OpenDocument(native_path);
    }
}

void MainWindowLogic::OnStopWaiting() {
    if (progress_ != nullptr) progress_->AskToStopWaiting();
}

void MainWindowLogic::OnVersionMenu(VersionAction action) {
    if (busy_ || closed_) return;
    const catalogue::HistoryListRow* selected = history_.At(history_selected_);
    if (selected == nullptr) return;
    // Copied: reading a row may read a page, which moves the rows read so far.
    const catalogue::HistoryListRow version = *selected;
    const catalogue::HistoryListRow* older =
        history_selected_ > 0 ? history_.At(history_selected_ - 1) : nullptr;
    const std::optional<catalogue::HistoryListRow> previous =
        older ? std::optional(*older) : std::nullopt;
    const QuestionOpen open(questions_open_);
    versions_->Run(action, version, previous);
}

void MainWindowLogic::OnFilesMenu(FilesAction action) {
    if (busy_ || closed_) return;
    switch (action) {
        case FilesAction::kVerify: VerifyCopies(); break;
    }
}

void MainWindowLogic::OnTimerTick() {
    if (!opened_ || busy_ || closed_ || questions_open_ > 0) return;
    if (now_() - last_look_ < kCatalogueLookMilliseconds) return;
    const std::optional<std::int64_t> archivos_was = archivos_stamp_;
    const std::optional<std::int64_t> historial_was = historial_stamp_;
    NoteCatalogueSeen();
    // The files list's reload reloads the history too.
    if (archivos_stamp_ != archivos_was) {
        ReloadFiles();
    } else if (historial_stamp_ != historial_was) {
        ReloadHistory();
    }
}

// --- the lists ---

ListRowTexts MainWindowLogic::RowTexts(ListId list, int row) {
    if (list == ListId::kFiles) {
        const catalogue::FilesListRow* files_row = files_.At(row);
        return files_row ? TextsOf(*files_row) : ListRowTexts{};
    }
    const catalogue::HistoryListRow* history_row = history_.At(row);
    return history_row ? TextsOf(*history_row) : ListRowTexts{};
}

int MainWindowLogic::RowCount(ListId list) const {
    return list == ListId::kFiles ? files_.count() : history_.count();
}

int MainWindowLogic::SelectedRow(ListId list) const {
    return list == ListId::kFiles ? files_selected_ : history_selected_;
}

void MainWindowLogic::SelectFile(int row) {
    files_selected_ = row;
    const catalogue::FilesListRow* selected = files_.At(row);
    // With no row selected (an empty list) no version is shown: no stored version has an
    // empty source path.
    const std::string filtro =
        selected ? platform::SourcePath(selected->archivo.view()) : std::string();
    const bool same_file = filtro == filtro_archivo_ && history_selected_ >= 0;
    filtro_archivo_ = filtro;
    if (!same_file) history_selected_ = -1;
    ReloadHistory();
}

void MainWindowLogic::ReloadFiles() {
    const catalogue::FilesListRow* was = files_.At(files_selected_);
    const std::string key = was ? platform::KeyText(was->archivo.view()) : std::string();
    const std::string archivo = was ? was->archivo.str() : std::string();
    const int at = files_selected_;
    files_.Reload(at + 1);
    int row = std::max(at, 0);
    if (was) {
        // The same file, where it stands now: the rows are in key order, so the search stops
        // at the first key past its own.
        for (int candidate = 0;; ++candidate) {
            const catalogue::FilesListRow* here = files_.At(candidate);
            if (here == nullptr) break;
            if (here->archivo.str() == archivo) {
                row = candidate;
                break;
            }
            if (platform::KeyText(here->archivo.view()) > key) break;
        }
    }
    // Gone (removed): the row that took its place, or the last one.
    row = std::min(row, files_.count() - 1);
    face_.ShowRows(ListId::kFiles, files_.count(), row);
    SelectFile(row);
}

void MainWindowLogic::ReloadHistory() {
    // A new file's versions show from the first; the same file's keep the selected place, or
    // the last row when fewer remain.
    const int at = history_selected_;
    history_.Reload(at + 1);
    history_selected_ = std::min(std::max(at, 0), history_.count() - 1);
    face_.ShowRows(ListId::kHistory, history_.count(), history_selected_);
}

// --- the operations ---

bool MainWindowLogic::Confirmed(Confirmation which) {
    const QuestionOpen open(questions_open_);
    return AskConfirmation(which, face_, context_.errors, context_.ini, respuesta_);
}

std::string MainWindowLogic::RunBusy(
    const std::function<void(const backup::ProgressCallback&)>& operation) {
    busy_ = true;
    files_.SetReading(false);
    history_.SetReading(false);
    face_.SetBusy(true);
    std::string given_up_holder;
    {
        ProgressWindow progress(face_, now_, kMainTitle);
        progress_ = &progress;
        operation(progress.callback());
        progress_ = nullptr;
        given_up_holder = progress.given_up_holder();
    }
    // The face drops what the user did meanwhile while this is still busy, so none of it runs.
    face_.SetBusy(false);
    files_.SetReading(true);
    history_.SetReading(true);
    busy_ = false;
    return given_up_holder;
}

void MainWindowLogic::ShowNotRun(const platform::Status& why, const std::string& holder) {
    if (why.ok()) return;
    face_.ShowNotice({NoticeKind::kNotRun, kNotRunTitle, RefusalText(why, holder)});
}

void MainWindowLogic::EndRestore(const restore::RestoreResult& result, const std::string& holder) {
    // A restore stores what it overwrites as a version first: the history list shows it, so that
    // the restore can be undone from there.
    ReloadHistory();
    if (!result.refusal.ok()) {
        ShowNotRun(result.refusal, holder);
        return;
    }
    const std::string text = RestoreNoticeText(result);
    if (!text.empty())
        face_.ShowNotice({NoticeKind::kRestoreIncomplete, kRestoreNoticeTitle, text});
}

void MainWindowLogic::AddChosen(FileDialog which) {
    std::vector<std::string> chosen;
    {
        const QuestionOpen open(questions_open_);
        chosen = face_.ChooseFiles(FileDialogTextsOf(which), context_.working_folder);
    }
    RunBusy([&](const backup::ProgressCallback&) {
        for (const std::string& path : chosen) {
            face_.Redisplay();
            restore::AddWatchedFile(context_.catalogue, path);
        }
    });
    // A cancelled dialog added nothing, but the list is reloaded all the same.
    ReloadFiles();
}

void MainWindowLogic::RunPass(bool copy_all) {
    copy_all_ = copy_all;
    backup::PassResult result;
    RunBusy([&](const backup::ProgressCallback& progress) {
        result = backup::RunBackupPass(context_.catalogue, context_.files, copy_all_, progress);
    });
    ReloadFiles();
    ReloadHistory();
    if (const std::optional<Notice> notice = PassNotice(result)) face_.ShowNotice(*notice);
}

void MainWindowLogic::RestoreAll() {
    if (!Confirmed(Confirmation::kRestore)) return;
    restore::RestoreResult ran;
    const std::string holder = RunBusy([&](const backup::ProgressCallback& progress) {
        ran = restore::RestoreAllFiles(context_.catalogue, context_.files, progress);
    });
    EndRestore(ran, holder);
}

void MainWindowLogic::RemoveSelected() {
    const catalogue::FilesListRow* row = files_.At(files_selected_);
    restore::RemoveSelectedFile(
        context_.catalogue, row ? std::optional<std::string>(row->archivo.str()) : std::nullopt);
    ReloadFiles();
}

void MainWindowLogic::RestoreSelectedFile() {
    // No guard: the question is asked even beside an empty list, which then restores nothing.
    if (!Confirmed(Confirmation::kRestore)) return;
    const catalogue::FilesListRow* selected = files_.At(files_selected_);
    const std::optional<catalogue::FilesListRow> row =
        selected ? std::optional(*selected) : std::nullopt;
    restore::RestoreResult ran;
    const std::string holder = RunBusy([&](const backup::ProgressCallback& progress) {
        ran = restore::RestoreSelectedFile(context_.catalogue, context_.files, row, progress);
    });
    EndRestore(ran, holder);
}

void MainWindowLogic::RestoreSelectedVersion() {
    const catalogue::HistoryListRow* selected = history_.At(history_selected_);
    if (history_.count() == 0 || selected == nullptr) return;
    const catalogue::HistoryListRow row = *selected;
    if (!Confirmed(Confirmation::kRestore)) return;
    restore::RestoreResult ran;
    const std::string holder = RunBusy([&](const backup::ProgressCallback& progress) {
        ran = restore::RestoreSelectedVersion(context_.catalogue, context_.files, row, progress);
    });
    EndRestore(ran, holder);
}

void MainWindowLogic::PruneAll() {
    if (!Confirmed(Confirmation::kDeleteVersions)) return;
    platform::Status ran;
    const std::string holder = RunBusy([&](const backup::ProgressCallback& progress) {
        ran = backup::PruneAllVersions(context_.catalogue, context_.files, progress);
    });
    ReloadHistory();
    ShowNotRun(ran, holder);
}

void MainWindowLogic::RecoverHistory() {
    RunBusy([&](const backup::ProgressCallback&) { restore::RecoverHistory(context_.catalogue); });
    face_.Redisplay();
    ReloadHistory();
}

void MainWindowLogic::VerifyCopies() {
    backup::VerifyResult result;
    const std::string holder = RunBusy([&](const backup::ProgressCallback& progress) {
        result = backup::VerifyBackupFolder(context_.catalogue, context_.files, progress);
    });
    face_.ShowNotice(VerifyNotice(result, holder));
}

bool MainWindowLogic::Close() {
    // While an operation runs nothing else happens, closing included.
    if (busy_) return false;
    if (closed_) return true;
    closed_ = true;
    tables_.reset();
    versions_.reset();  // the scratch copies go with the window
    if (opened_) {
        WritePlacement(context_.ini, kMainProcedure, face_.CurrentPlacement(), Frame::kFixedSize);
    }
    context_.errors.SetProcedure(previous_procedure_);
    return true;
}

}  // namespace ui
