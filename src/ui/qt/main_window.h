// The main window "Quelvar - Tivasco" as Qt shows it: the controls of ui/window_layout.h in
// dialog units of its font ("Times New Roman" 10), each widget named after its label, each
// event handed to the window logic (ui/main_window_logic.h), which decides what happens and
// tells this face what to show. While an operation runs the window takes no click, key or
// close request (they are dropped, not carried out afterwards), yet keeps painting. Enter on a
// focused button presses it, as Space does.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "ui/dialog_units.h"
#include "ui/main_window_logic.h"
#include "ui/window_context.h"
#include "ui/window_face.h"

class QFileDialog;
class QSpinBox;

namespace ui {

class ListModel;
class ListView;
class ProgressDialog;

class MainWindow : public QWidget, public WindowFace {
    Q_OBJECT

public:
    explicit MainWindow(WindowContext& context);
    ~MainWindow() override;

    MainWindowLogic& logic() { return *logic_; }
    // FILTRO_ARCHIVO, the history list's filter.
    const std::string& filtro_archivo() const { return logic_->filtro_archivo(); }
    const DialogUnits& units() const { return units_; }

    // --- WindowFace ---
    void ShowRows(ListId list, int rows, int selected) override;
    void ShowLimit(int limit) override;
    ConfirmationAnswer Confirm(const ConfirmationDialog& dialog) override;
    std::vector<std::string> ChooseFiles(const FileDialogTexts& dialog,
                                         const std::string& folder) override;
    void ShowNotice(const Notice& notice) override;
    std::string ChooseSaveFile(const SaveDialogTexts& dialog) override;
    bool Ask(const Question& question) override;
    void ShowComparison(const ComparisonTexts& comparison) override;
    void SetBusy(bool busy) override;
    void ShowProgress(const ProgressTexts& progress) override;
    void CloseProgress() override;
    void Redisplay() override;
    void ApplyPlacement(const Placement& placement) override;
    Placement CurrentPlacement() const override;
    void EndWindow() override;
    void OpenDocument(const std::string& native_path) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpControls();
    // The context menu of `list`, at `local` in its viewport.
    void ShowListMenu(ListId list, const QPoint& local);
    ListView* ViewOf(ListId list) const;

    QFont font_;
    DialogUnits units_;
    std::unique_ptr<MainWindowLogic> logic_;
    std::array<ListModel*, 2> models_{};  // by ListId
    std::array<ListView*, 2> views_{};
    QSpinBox* limit_ = nullptr;
    std::array<QFileDialog*, 3> add_dialogs_{};  // by FileDialog
    std::unique_ptr<ProgressDialog> progress_;
    bool showing_ = false;  // the face itself is changing a selection or the spin box
    bool busy_ = false;
};

}  // namespace ui
