// The two confirmations asked before an operation that overwrites working files or deletes
// stored versions: `confirmar` before a restore, `confirma_2` before the removal of excess
// versions. Each is a small modal window whose title is the question, with the yes-button on
// the left and "No-Cancelar" (focused, and the default) on the right. The answer is left in
// the window's shared RESPUESTA: "SI" after the yes-button, two blanks after "No-Cancelar" or
// any other way of closing (Escape, the window's close button).
#pragma once

#include <QDialog>
#include <string>

#include "ui/window_context.h"

namespace ui {

enum class Confirmation {
    kRestore,         // confirmar
    kDeleteVersions,  // confirma_2
};

// The 2-character answer, "SI" or two blanks.
struct Respuesta {
    std::string text = "  ";
    // "SI", trailing blanks ignored and letter case counted.
    bool Yes() const;
};

// Runs the dialog on top of `parent` and leaves its answer in `respuesta`.
void Confirm(Confirmation which, WindowContext& context, QWidget* parent, Respuesta& respuesta);

class ConfirmationDialog : public QDialog {
    Q_OBJECT

public:
    ConfirmationDialog(Confirmation which, WindowContext& context, QWidget* parent,
                       Respuesta& respuesta);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    WindowContext& context_;
    const char* procedure_;
    Respuesta& respuesta_;
    std::string previous_procedure_;
    bool opened_ = false;
};

}  // namespace ui
