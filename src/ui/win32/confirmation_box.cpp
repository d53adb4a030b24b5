/*
 * Runs a confirmation modally and hands back the user's answer. RunConfirmation keeps the answer
 * on its own stack and passes its address to the dialog, which stores it in DWLP_USER for later
 * messages. The address stays valid because DialogBoxParamW does not return while the dialog is
 * up.
 */
#include "ui/win32/confirmation_box.h"

#include "ui/win32/message_values.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/window_placement.h"

namespace ui::win32 {
namespace {

struct Running {
    const ConfirmationDialog& dialog;
    ConfirmationAnswer answer;
};

void Close(HWND window, Running& running, bool yes) {
    running.answer.yes = yes;
    // Read before EndDialog, which hides the window.
    running.answer.placement = PlacementOf(window);
    EndDialog(window, yes ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK ConfirmationProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* running = FromMessageValue<Running*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            // DWLP_USER is not set yet, so the pointer comes from lparam.
            running = FromMessageValue<Running*>(lparam);
            SetWindowLongPtrW(window, DWLP_USER, lparam);
            running->answer.opened = true;
            if (running->dialog.placement) {
                const int show = SetPlacement(window, *running->dialog.placement);
                // The dialog manager shows a normal window itself; only another state, such as
                // maximized, is asked for here.
                if (show != SW_SHOWNORMAL) ShowWindow(window, show);
            }
            return TRUE;  // the focus to the first control, "No-Cancelar"
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDC_CONFIRM_YES: Close(window, *running, true); return TRUE;
                case IDC_CONFIRM_NO:
                case IDCANCEL: Close(window, *running, false); return TRUE;
                default: return FALSE;
            }
        case WM_CLOSE: Close(window, *running, false); return TRUE;
        default: return FALSE;
    }
}

}  // namespace

ConfirmationAnswer RunConfirmation(HWND owner, const ConfirmationDialog& dialog) {
    Running running{dialog, {}};
    const int id = dialog.which == Confirmation::kRestore ? IDD_CONFIRMAR : IDD_CONFIRMA_2;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), owner, ConfirmationProcedure,
                    reinterpret_cast<LPARAM>(&running));
    // If the dialog could not be made, WM_INITDIALOG never came and the answer keeps its initial
    // values.
    return running.answer;
}

}  // namespace ui::win32
