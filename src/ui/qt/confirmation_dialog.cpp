/*
 * Builds the question as a fixed-size modal dialog and reports how it ended, together with its
 * placement. The constructor sets the font first, since the dialog units that size and place
 * everything else are measured from it.
 */
#include "ui/qt/confirmation_dialog.h"

#include <QPushButton>

#include "ui/qt/main_window.h"
#include "ui/qt/qt_units.h"
#include "ui/window_layout.h"

namespace ui {

ConfirmationWindow::ConfirmationWindow(const ConfirmationDialog& dialog, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QString::fromUtf8(dialog.procedure));
    setWindowTitle(QString::fromUtf8(dialog.title));
    setFont(WindowFont(kWindowPoints, logicalDpiY()));
    const DialogUnits units = UnitsOf(font());
    setFixedSize(ToPixels(units, QSize(kConfirmationWidth, kConfirmationHeight)));

    const auto button = [this, &units](const ButtonLayout& layout, const char* text) {
        auto* push = new QPushButton(QString::fromUtf8(text), this);
        push->setObjectName(QString::fromUtf8(layout.name));
        // Qt would otherwise make a focused button the default; with this off, Enter still means
        // "no" while the yes-button has the focus.
        push->setAutoDefault(false);
        push->setGeometry(
            PlaceOf(units, layout.x, layout.y, layout.width, layout.height, push->sizeHint()));
        return push;
    };
    QPushButton* yes = button(kConfirmationYes, dialog.yes_text);
    QPushButton* no = button(kConfirmationNo, dialog.no_text);
    no->setDefault(true);
    setTabOrder(no, yes);
    no->setFocus();
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);

    if (dialog.placement) ApplyPlacementTo(*this, *dialog.placement, units);
}

// Records that the dialog really appeared, which Run passes on beside the answer.
void ConfirmationWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    opened_ = true;
}

ConfirmationAnswer ConfirmationWindow::Run() {
    // Escape and the window's close button reject the dialog, so they count as "no".
    const bool yes = exec() == QDialog::Accepted;
    return {yes, opened_, PlacementOf(*this, UnitsOf(font()))};
}

}  // namespace ui
