/*
 * Maps an enum value to the fixed Spanish texts a face shows for it. Both functions switch over
 * the value and return a plain struct that repeats it in `which`; the return after each switch
 * covers values outside the enumerators. The texts are string literals, so the pointers stay valid
 * for the whole run.
 */
#include "ui/window_texts.h"

namespace ui {

ConfirmationDialog ConfirmationDialogOf(Confirmation which) {
    switch (which) {
        case Confirmation::kRestore:
            return {which,
                    "confirmar",
                    "Confirma la restauracion:",
                    "Si-Sobreescribir archivos",
                    "No-Cancelar",
                    std::nullopt};
        case Confirmation::kDeleteVersions:
            return {which,
                    "confirma_2",
                    "Confirma la eliminacion de Archivos de Respaldo ?",
                    "Si-Eliminar Archivos",
                    "No-Cancelar",
                    std::nullopt};
    }
    // A value with no case gets neither a question nor a yes text.
    return {which, "confirmar", "", "", "No-Cancelar", std::nullopt};
}

FileDialogTexts FileDialogTextsOf(FileDialog which) {
    switch (which) {
        case FileDialog::kApps:
            return {which, "Seleccione los Archivos APP a Agregar", "APLICACIONES", "*.APP"};
        case FileDialog::kDcts:
            return {which, "Seleccione el archivo DCT", "DICCIONARIOS", "*.DCT"};
        case FileDialog::kOthers: return {which, "Seleccionar Otros Archivos", "All Files", "*.*"};
    }
    return {which, "", "", "*.*"};
}

}  // namespace ui
