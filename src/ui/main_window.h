// The main window "Quelvar - Tivasco" (the procedure "Main"): the files list over ARCHIVOS,
// the history list of the selected file over HISTORIAL, the version limit's spin box and the
// buttons that run the engine's operations, each after its guard and confirmation and
// followed by the reloads it calls for. Laid out in dialog units of its font ("Times New
// Roman" 10). While it is open it holds ARCHIVOS, config and HISTORIAL open; its placement
// is kept in the INI file under "Main".
//
//   Button                          Guard, confirmation     Operation             Reloads
//   Agregar Apps / DCTs / Otros     file dialog             AddChosenFiles        files
//   Copia TODO / Solo Cambios       -                       RunBackupPass         files, history
//   Salir                           -                       close the window      -
//   Restaurar Todos                 confirmar               RestoreAllFiles       -
//   Quitar del Listado              -                       RemoveSelectedFile    files
//   Restaurar Uno (files)           confirmar               RestoreSelectedFile   -
//   Restaurar Uno (history)         a selected row; then    RestoreSelectedVersion -
//                                   confirmar
//   Quitar Versiones excedentes     confirma_2              PruneAllVersions      history
//   Recuperar Historial             -                       RecoverHistory        repaint, history
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "catalogue/tables.h"
#include "platform/status.h"
#include "ui/confirmation_dialog.h"
#include "ui/dialog_units.h"
#include "ui/file_dialogs.h"
#include "ui/window_context.h"

class QFileDialog;
class QSpinBox;

namespace ui {

class FilesModel;
class HistoryModel;
class ListView;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(WindowContext& context);
    ~MainWindow() override;

    // FILTRO_ARCHIVO, the history list's filter.
    const std::string& filtro_archivo() const { return filtro_archivo_; }
    const DialogUnits& units() const { return units_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpControls();
    void ReadOrCreateSettingsRow();
    void OnFilesSelection();
    void OnLimitChanged(int limit);
    void ReloadFiles();
    void ReloadHistory();
    void AddChosen(ChosenFiles kind);
    void RunPass(bool copy_all);
    void RestoreAll();
    void RemoveSelected();
    void RestoreSelectedFile();
    void RestoreSelectedVersion();
    void PruneAll();
    void RecoverHistory();
    void OpenHelp() const;
    bool Confirmed(Confirmation which);
    // A warning with OK, named `object_name` so that tests find it.
    void ShowNotice(const QString& object_name, const QString& title, const QString& text);
    // The notice of an operation that did not run (an engine's refusal); nothing when `why`
    // is ok.
    void ShowNotRun(const platform::Status& why);
    // Runs a long operation with the busy cursor and the progress window; `operation` gets
    // the engine's progress callback.
    template <typename Operation>
    void RunBusy(Operation operation);

    WindowContext& context_;
    std::string previous_procedure_;
    std::unique_ptr<catalogue::OpenSet> tables_;
    QFont font_;
    DialogUnits units_;
    FilesModel* files_model_ = nullptr;
    HistoryModel* history_model_ = nullptr;
    ListView* files_view_ = nullptr;
    ListView* history_view_ = nullptr;
    QSpinBox* limit_ = nullptr;
    std::array<QFileDialog*, 3> add_dialogs_{};  // by ChosenFiles
    std::string filtro_archivo_;
    bool copy_all_ = false;
    Respuesta respuesta_;
    bool busy_ = false;
    bool closed_ = false;
};

}  // namespace ui
