// The plain values that pass between the window logic and a face: which list, which dialog,
// the texts a face shows, a placement. No toolkit type appears here.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "ui/placement.h"

namespace ui {

enum class ListId { kFiles, kHistory };

// One row of a list as it is shown: path (s255), "Bytes" (n13), "Fecha" (d6), "Hora" (t1).
struct ListRowTexts {
    std::array<std::string, 4> cells;
};

enum class Confirmation {
    kRestore,         // confirmar
    kDeleteVersions,  // confirma_2
};

// What a face shows of a confirmation: the title is the question; the yes-button stands on
// the left, "No-Cancelar" (focused, and what Enter presses) on the right. `placement` is the
// one stored under `procedure`, when one is.
struct ConfirmationDialog {
    Confirmation which;
    const char* procedure;  // "confirmar" or "confirma_2", the placement's INI section
    const char* title;
    const char* yes_text;
    const char* no_text;
    std::optional<Placement> placement;
};

// The texts of `which`; no placement.
ConfirmationDialog ConfirmationDialogOf(Confirmation which);

struct ConfirmationAnswer {
    bool yes = false;     // the yes-button closed it; any other way of closing is no
    bool opened = false;  // the dialog was shown, so that its placement counts
    Placement placement;  // at closing, in dialog units
};

enum class FileDialog { kApps, kDcts, kOthers };

// One file-open dialog: several existing files at once, the one mask of its kind (letter case
// ignored), starting in the working folder. "*.*" takes every file, names without a dot too.
struct FileDialogTexts {
    FileDialog which;
    const char* title;
    const char* mask_description;  // "APLICACIONES"
    const char* pattern;           // "*.APP"
};

FileDialogTexts FileDialogTextsOf(FileDialog which);

enum class NoticeKind {
    kPassIncomplete,     // "Copia incompleta": what a pass did not store
    kRestoreIncomplete,  // "Restauración incompleta": the files a restore did not restore
    kNotRun,             // an operation the backup folder's lock refused
    kVersionNotDone,     // what a context menu's entry could not do, and why
    kVerifyResult,       // what "Verificar copias" found
};

// The one button of a notice or a message of the error manager, in every language: the fatal
// message's text ends "Press OK to end this application".
inline constexpr char kMessageButtonText[] = "OK";

// The title of a notice that says why an operation did not run.
inline constexpr char kNotRunTitle[] = "Operación no realizada";

struct Notice {
    NoticeKind kind;
    std::string title;
    std::string text;  // lines separated by "\n"
};

// The progress window of a long operation.
struct ProgressTexts {
    std::string title;  // the main window's
    std::string count;  // "3 de 10 archivos"
    int files_done = 0;
    int files_to_examine = 1;  // at least 1, the bar's end
    std::string file;          // "Copiando <path>", or the wait for another program
    int file_percent = 0;      // of the file being copied, 0 to 100
    // While it waits for another program: who that is, in its own words ("La está usando:
    // ..."; empty when it says nothing), and the button kStopWaitingText, shown only then.
    std::string holder;
    bool offers_stop_waiting = false;
};

// The progress window's button that gives up a wait for another program.
inline constexpr char kStopWaitingText[] = "Dejar de esperar";

}  // namespace ui
