// The two confirmations asked before an operation that overwrites working files or deletes
// stored versions, and their shared answer RESPUESTA: "SI" after the yes-button, two blanks
// after "No-Cancelar" or any other way of closing. Every dialog clears the answer as it opens,
// so a "SI" given to an earlier one never counts for a later one.
#pragma once

#include <string>

#include "platform/error_manager.h"
#include "platform/ini_file.h"
#include "ui/window_face.h"

namespace ui {

// The 2-character answer, "SI" or two blanks.
struct Respuesta {
    std::string text = "  ";
    // "SI", trailing blanks ignored and letter case counted.
    bool Yes() const;
};

// Runs `which` through the face: the error manager's procedure is the dialog's while it is
// open, its placement is read from and stored under its own INI section, and the answer is
// left in `respuesta`. True when the answer is "SI".
bool AskConfirmation(Confirmation which, WindowFace& face, platform::ErrorManager& errors,
                     const platform::IniFile& ini, Respuesta& respuesta);

}  // namespace ui
