// A confirmation shown with Qt: a small modal window whose title is the question, with the
// yes-button ("BUTTON2") on the left and "No-Cancelar" ("BUTTON1", focused, and the default)
// on the right, laid out in dialog units of "Times New Roman" 10. What it asks and what the
// answer means are the window logic's (ui/confirmations.h).
#pragma once

#include <QDialog>

#include "ui/window_texts.h"

namespace ui {

class ConfirmationWindow : public QDialog {
    Q_OBJECT

public:
    ConfirmationWindow(const ConfirmationDialog& dialog, QWidget* parent);

    // Runs the dialog until it closes.
    ConfirmationAnswer Run();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool opened_ = false;
};

}  // namespace ui
