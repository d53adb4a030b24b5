// The main window's and the confirmations' controls, as both faces lay them out: control
// numbers, stable names (the label without "?", ":" as "_"), texts, and rectangles in dialog
// units of the window font ("Times New Roman" 10). A width or height of 0 is the control's
// natural size. Also the lists' columns, and their widths fitted to a list's visible width.
#pragma once

#include <array>

namespace ui {

// The control numbers, by which events name the controls.
enum class Control {
    kFilesList = 1,        // ?LIST
    kAddApps = 2,          // ?LOOKUPFILE      "Agregar Apps"
    kAddDcts = 3,          // ?LOOKUPFILE:3    "Agregar DCTs"
    kCopyAll = 4,          // ?BUTTON1         "Copia TODO"
    kChangesOnly = 5,      // ?BUTTON1:2       "Solo Cambios"
    kExit = 6,             // ?BUTTON1:3       "Salir"
    kAddOthers = 7,        // ?LOOKUPFILE:2    "Agregar Otros"
    kRestoreAll = 8,       // ?BUTTON1:4       "Restaurar Todos"
    kRemoveFile = 9,       // ?BUTTON1:5       "Quitar del Listado"
    kRestoreFile = 10,     // ?BUTTON1:6       "Restaurar Uno" beside the files list
    kHistoryList = 11,     // ?LIST:2
    kRestoreVersion = 12,  // ?BUTTON1:7       "Restaurar Uno" beside the history list
    kLimit = 13,           // ?CON:TOPE        the spin box, 1 to 50
    kLimitPrompt = 14,     // ?PROMPT1         "Limite de Versiones"
    kPruneAll = 15,        // ?BUTTON1:8       "Quitar Versiones excedentes"
    kRecoverHistory = 16,  // ?BUTTON1:9       "Recuperar Historial"
};

enum class ControlKind { kList, kButton, kSpinBox, kPrompt };

struct ControlLayout {
    Control control;
    ControlKind kind;
    const char* name;  // "LOOKUPFILE_3"
    const char* text;  // a list's: its first column's header; the spin box's: its prompt's
    int x, y, width, height;
    int points;  // the control's font size in the window's typeface
};

inline constexpr char kMainTitle[] = "Quelvar - Tivasco";
inline constexpr char kMainProcedure[] = "Main";
inline constexpr int kMainWidth = 483;
inline constexpr int kMainHeight = 228;
inline constexpr int kWindowPoints = 10;

// In the order of the control numbers, which is also the order of the focus.
inline constexpr std::array<ControlLayout, 16> kMainControls{{
    {Control::kFilesList, ControlKind::kList, "LIST", "Archivos Respaldados", 5, 6, 390, 88, 8},
    {Control::kAddApps, ControlKind::kButton, "LOOKUPFILE", "Agregar Apps", 5, 184, 78, 12, 8},
    {Control::kAddDcts, ControlKind::kButton, "LOOKUPFILE_3", "Agregar DCTs", 94, 184, 68, 12, 8},
    {Control::kCopyAll, ControlKind::kButton, "BUTTON1", "Copia TODO", 169, 184, 69, 0, 8},
    {Control::kChangesOnly, ControlKind::kButton, "BUTTON1_2", "Solo Cambios", 169, 203, 69, 12, 8},
    {Control::kExit, ControlKind::kButton, "BUTTON1_3", "Salir", 398, 184, 69, 30, 8},
    {Control::kAddOthers, ControlKind::kButton, "LOOKUPFILE_2", "Agregar Otros", 5, 203, 78, 12, 8},
    {Control::kRestoreAll, ControlKind::kButton, "BUTTON1_4", "Restaurar Todos", 398, 14, 69, 12,
     8},
    {Control::kRemoveFile, ControlKind::kButton, "BUTTON1_5", "Quitar del Listado", 94, 203, 69, 12,
     8},
    {Control::kRestoreFile, ControlKind::kButton, "BUTTON1_6", "Restaurar Uno", 398, 33, 69, 12, 8},
    {Control::kHistoryList, ControlKind::kList, "LIST_2", "Historial de Versiones", 5, 98, 390, 79,
     8},
    {Control::kRestoreVersion, ControlKind::kButton, "BUTTON1_7", "Restaurar Uno", 398, 106, 69, 12,
     8},
    {Control::kLimit, ControlKind::kSpinBox, "CON_TOPE", "Limite de Versiones", 321, 184, 0, 0, 10},
    {Control::kLimitPrompt, ControlKind::kPrompt, "PROMPT1", "Limite de Versiones", 248, 186, 0, 0,
     8},
    {Control::kPruneAll, ControlKind::kButton, "BUTTON1_8", "Quitar Versiones excedentes", 248, 203,
     102, 12, 8},
    {Control::kRecoverHistory, ControlKind::kButton, "BUTTON1_9", "Recuperar Historial", 398, 126,
     69, 12, 8},
}};

const ControlLayout& LayoutOf(Control control);

// The confirmations: 212 x 34, everything in "Times New Roman" 10; the yes-button
// ("BUTTON2", its text ConfirmationDialog::yes_text) and "No-Cancelar" ("BUTTON1").
struct ButtonLayout {
    const char* name;
    int x, y, width, height;
};
inline constexpr int kConfirmationWidth = 212;
inline constexpr int kConfirmationHeight = 34;
inline constexpr ButtonLayout kConfirmationYes{"BUTTON2", 11, 10, 93, 0};
inline constexpr ButtonLayout kConfirmationNo{"BUTTON1", 131, 10, 0, 0};

// --- the lists' columns ---

enum class Align { kLeft, kCentre };

struct ColumnFormat {
    const char* header;  // nullptr: the list's own, ControlLayout::text
    int width;           // dialog units, as the list format gives it
    int header_indent;   // dialog units from the aligned edge (a centred text: to the right)
    int cell_indent;
    Align align;  // of the header and of the cells alike
};

inline constexpr int kColumns = 4;
// "263L(2)|M~...~L(4)@s255@52C(2)|M~Bytes~C(1)@n13@40C(2)|M~Fecha~C(1)@d6@40C(2)|M~Hora~C(0)@t1@"
inline constexpr std::array<ColumnFormat, kColumns> kColumnFormats{{
    {nullptr, 263, 4, 2, Align::kLeft},
    {"Bytes", 52, 1, 2, Align::kCentre},
    {"Fecha", 40, 1, 2, Align::kCentre},
    {"Hora", 40, 0, 2, Align::kCentre},
}};

// The columns' widths in pixels for a list whose rows are `visible_width` pixels wide (the
// list's inside, less its vertical scroll bar when it shows one): "Bytes", "Fecha" and "Hora"
// keep their widths, the path takes what is left, so every column is seen whole and no
// horizontal scrolling is needed. `units` are the window's.
class DialogUnits;
std::array<int, kColumns> FitColumns(int visible_width, const DialogUnits& units);

}  // namespace ui
