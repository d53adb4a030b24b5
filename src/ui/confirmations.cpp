#include "ui/confirmations.h"

#include "platform/text.h"
#include "ui/placement.h"

namespace ui {
namespace {

constexpr char kBlanks[] = "  ";

}  // namespace

bool Respuesta::Yes() const { return platform::TrimTrailingBlanks(text) == "SI"; }

bool AskConfirmation(Confirmation which, WindowFace& face, platform::ErrorManager& errors,
                     const platform::IniFile& ini, Respuesta& respuesta) {
    ConfirmationDialog dialog = ConfirmationDialogOf(which);
    const std::string previous_procedure = errors.SetProcedure(dialog.procedure);
    dialog.placement = ReadPlacement(ini, dialog.procedure, Frame::kFixedSize);
    // Cleared as the dialog opens: a "SI" given to an earlier dialog never counts for this one.
    respuesta.text = kBlanks;
    const ConfirmationAnswer answer = face.Confirm(dialog);
    respuesta.text = answer.yes ? "SI" : kBlanks;
    if (answer.opened) {
        WritePlacement(ini, dialog.procedure, answer.placement, Frame::kFixedSize);
    }
    errors.SetProcedure(previous_procedure);
    return respuesta.Yes();
}

}  // namespace ui
