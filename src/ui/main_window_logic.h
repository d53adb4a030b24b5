// What the main window "Quelvar - Tivasco" (the procedure "Main") does, whatever shows it: the
// files list over ARCHIVOS, the history list of the selected file over HISTORIAL, the version
// limit's spin box and the buttons that run the engine's operations, each after its guard and
// confirmation and followed by the reloads it calls for. A face (ui/window_face.h) shows the
// controls and forwards each event to the one entry below; this class decides everything.
// While the window is open it holds ARCHIVOS, config and HISTORIAL open; its placement is kept
// in the INI file under "Main".
//
//   Button                          Guard, confirmation     Operation             Reloads
//   Agregar Apps / DCTs / Otros     file dialog             AddChosenFiles        files
//   Copia TODO / Solo Cambios       -                       RunBackupPass         files, history
//   Salir                           -                       close the window      -
//   Restaurar Todos                 confirmar               RestoreAllFiles       history
//   Quitar del Listado              -                       RemoveSelectedFile    files
//   Restaurar Uno (files)           confirmar               RestoreSelectedFile   history
//   Restaurar Uno (history)         a selected row; then    RestoreSelectedVersion history
//                                   confirmar
//   Quitar Versiones excedentes     confirma_2              PruneAllVersions      history
//   Recuperar Historial             -                       RecoverHistory        redisplay,
//                                                                                 history
//
// Beside these, the history list's context menu works on its selected version without
// changing it (ui/version_actions.h), and the files list's offers "Verificar copias", the check
// of the backup folder against the history, which ends with one notice.
//
// A reload keeps the selected row where it still is (the files list finds the same file, the
// history list the same place), else the last row; a filled list always has a selected row.
// While an operation runs every event is ignored and a close request is refused, so nothing the
// user does meanwhile is carried out afterwards; only the progress window's "Dejar de esperar"
// is taken, while the operation waits for another program that holds the backup folder.
// Single-threaded: the face calls in from its event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/tables.h"
#include "restore/restore.h"
#include "ui/confirmations.h"
#include "ui/list_rows.h"
#include "ui/progress_window.h"
#include "ui/version_actions.h"
#include "ui/window_context.h"
#include "ui/window_face.h"
#include "ui/window_layout.h"

namespace ui {

// How often the face ticks (OnTimerTick), and the least time between two looks at the catalogue.
inline constexpr std::int64_t kCatalogueLookMilliseconds = 1000;

class MainWindowLogic {
public:
    // `now` is a steady clock in milliseconds (the progress window's timing); tests give theirs.
    MainWindowLogic(WindowContext& context, WindowFace& face,
                    MillisecondClock now = SteadyMilliseconds);
    ~MainWindowLogic();
    MainWindowLogic(const MainWindowLogic&) = delete;
    MainWindowLogic& operator=(const MainWindowLogic&) = delete;

    // Opening and the open-window event: the stored placement applied, the settings row read
    // (or added with 20), the files list loaded with its first row selected and that file's
    // versions in the history list (its first row selected).
    void Open();

    // --- the face's events ---
    // A button pressed (accepted), by its control number; the lists and the spin box have no
    // accepted handling.
    void OnAccepted(Control control);
    // The user selected `row` of `list` (-1: none).
    void OnSelection(ListId list, int row);
    // The spin box's value accepted (an arrow step, or a typed value on Enter or when the
    // focus leaves it): kept within 1 to 50 and stored at once; the box is shown what is stored.
    void OnLimitAccepted(int value);
    // The window's close button, or the system closing it: true when the window has closed
    // (tables released, placement stored), so the face may go; false while an operation runs.
    bool OnCloseRequest();
    // F1: the help file ".\arcavex.chm", when it is there, opened with the desktop's viewer.
    void OnHelp();
    // The progress window's "Dejar de esperar": the operation waiting for another program's
    // lock gives the wait up and does not run; its notice names the holder. Nothing otherwise.
    void OnStopWaiting();
    // An entry of the history list's context menu, for its selected row: nothing without one.
    void OnVersionMenu(VersionAction action);
    // An entry of the files list's context menu.
    void OnFilesMenu(FilesAction action);
    // The face's timer, every kCatalogueLookMilliseconds: what another program wrote meanwhile
    // (a resident /WATCH storing versions, a scheduled pass) is shown: the files list reloaded
    // when ARCHIVOS changed, else the history list when HISTORIAL did. Ticks closer together,
    // and ticks while an operation runs or a question of the window's is open, look at nothing.
    void OnTimerTick();

    // --- what the face reads ---
    // The texts of `row` of `list`, reading its page when it is not read yet; empty cells for a
    // row not read while an operation runs, or outside the list.
    ListRowTexts RowTexts(ListId list, int row);
    int RowCount(ListId list) const;
    int SelectedRow(ListId list) const;
    int limit() const { return limit_; }
    bool busy() const { return busy_; }
    bool closed() const { return closed_; }
    // FILTRO_ARCHIVO, the history list's filter: the selected file's name, upper-cased.
    const std::string& filtro_archivo() const { return filtro_archivo_; }
    const Respuesta& respuesta() const { return respuesta_; }
    // Where the copies of versions opened or compared are, until the window closes (empty
    // before the first).
    std::string scratch_folder() const { return versions_ ? versions_->scratch_folder() : ""; }

private:
    void ReadOrCreateSettingsRow();
    void ReloadFiles();
    void ReloadHistory();
    void SelectFile(int row);
    void AddChosen(FileDialog which);
    void RunPass(bool copy_all);
    void RestoreAll();
    void RemoveSelected();
    void RestoreSelectedFile();
    void RestoreSelectedVersion();
    void PruneAll();
    void RecoverHistory();
    void VerifyCopies();
    bool Close();
    // Takes the catalogue's change stamps as they are now: what the lists show is in step.
    void NoteCatalogueSeen();
    bool Confirmed(Confirmation which);
    // `holder`: who held the backup folder when its wait was given up.
    void ShowNotRun(const platform::Status& why, const std::string& holder);
    // After a restore: the history list reloaded (it may hold the versions the restore kept),
    // then what the restore did not do: why it did not run, or the files it did not restore.
    void EndRestore(const restore::RestoreResult& result, const std::string& holder);
    // Runs a long operation: busy face, lists not reading, progress window as it goes. Returns
    // who held the backup folder when the user gave its wait up (empty otherwise).
    std::string RunBusy(const std::function<void(const backup::ProgressCallback&)>& operation);

    WindowContext& context_;
    WindowFace& face_;
    MillisecondClock now_;
    std::string previous_procedure_;
    std::unique_ptr<catalogue::OpenSet> tables_;
    PagedList<catalogue::FilesListRow> files_;
    PagedList<catalogue::HistoryListRow> history_;
    int files_selected_ = -1;
    int history_selected_ = -1;
    std::string filtro_archivo_;
    int limit_ = 0;
    bool copy_all_ = false;
    Respuesta respuesta_;
    ProgressWindow* progress_ = nullptr;          // while an operation runs
    std::unique_ptr<VersionActions> versions_;    // until the window closes
    std::optional<std::int64_t> archivos_stamp_;  // ChangeStamp of ARCHIVOS as last looked at
    std::optional<std::int64_t> historial_stamp_;
    std::int64_t last_look_ = 0;
    int questions_open_ = 0;  // a confirmation or dialog the user has not answered yet
    bool busy_ = false;
    bool opened_ = false;
    bool closed_ = false;
};

}  // namespace ui
