/*
 * Asks for a yes or no before a restore or a deletion of backup versions and leaves the answer as
 * text in the caller's Respuesta. Confirm runs the dialog modally and drops its result code, so
 * the caller must look at the text, through Yes(). The constructor puts the dialog's procedure
 * name into the error context, and done() puts the previous one back.
 */
#include "ui/confirmation_dialog.h"

#include <QPushButton>

#include "platform/text.h"
#include "ui/dialog_units.h"
#include "ui/placement.h"

namespace ui {
namespace {

constexpr int kWindowPoints = 10;
constexpr char kBlanks[] = "  ";

struct DialogTexts {
    const char* procedure;
    const char* title;
    const char* yes;
};

DialogTexts TextsOf(Confirmation which) {
    switch (which) {
        case Confirmation::kRestore:
            return {"confirmar", "Confirma la restauracion:", "Si-Sobreescribir archivos"};
        case Confirmation::kDeleteVersions:
            return {"confirma_2", "Confirma la eliminacion de Archivos de Respaldo ?",
                    "Si-Eliminar Archivos"};
    }
    return {"confirmar", "", ""};
}

}  // namespace

// Trailing blanks do not count, so "SI  " is a yes; the two blanks of kBlanks are not.
bool Respuesta::Yes() const { return platform::TrimTrailingBlanks(text) == "SI"; }

ConfirmationDialog::ConfirmationDialog(Confirmation which, WindowContext& context, QWidget* parent,
                                       Respuesta& respuesta)
    : QDialog(parent),
      context_(context),
      procedure_(TextsOf(which).procedure),
      respuesta_(respuesta) {
    const DialogTexts texts = TextsOf(which);
    setObjectName(procedure_);
    setWindowTitle(QString::fromUtf8(texts.title));
    setFont(WindowFont(kWindowPoints, logicalDpiY()));
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(212, 34)));

    auto* yes = new QPushButton(QString::fromUtf8(texts.yes), this);
    yes->setObjectName(QStringLiteral("BUTTON2"));
    // Keeps Enter on the default button, No, even while this one has the focus, so Enter alone
    // does not confirm.
    yes->setAutoDefault(false);
    yes->setGeometry(QRect(units.ToPixels(QPoint(11, 10)),
                           QSize(units.ToPixelsX(93), yes->sizeHint().height())));
    auto* no = new QPushButton(QStringLiteral("No-Cancelar"), this);
    no->setObjectName(QStringLiteral("BUTTON1"));
    no->setDefault(true);
    no->setGeometry(QRect(units.ToPixels(QPoint(131, 10)), no->sizeHint()));
    setTabOrder(no, yes);
    no->setFocus();

    connect(yes, &QPushButton::clicked, this, [this] {
        respuesta_.text = "SI";
        accept();
    });
    connect(no, &QPushButton::clicked, this, [this] {
        respuesta_.text = kBlanks;
        reject();
    });

    previous_procedure_ = context_.errors.SetProcedure(procedure_);
    RestorePlacement(context_.ini, procedure_, *this, units, Frame::kFixedSize);
}

void ConfirmationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show clears the answer; opened_ also tells done() that there is a placement
    // to store.
    if (opened_) return;
    opened_ = true;
    // A "SI" given to an earlier dialog never counts for this one.
    respuesta_.text = kBlanks;
}

// Both buttons end here through accept() or reject(), and so does Escape, which sets no text: the
// blanks from the first show then stand as a no.
void ConfirmationDialog::done(int result) {
    if (opened_)
        StorePlacement(context_.ini, procedure_, *this, DialogUnits(font()), Frame::kFixedSize);
    context_.errors.SetProcedure(previous_procedure_);
    QDialog::done(result);
}

void Confirm(Confirmation which, WindowContext& context, QWidget* parent, Respuesta& respuesta) {
    ConfirmationDialog dialog(which, context, parent, respuesta);
    dialog.exec();
}

}  // namespace ui
