// The plain values of the lists' context menus: the entries of both menus, what a
// face shows for "Guardar como…", a yes-or-no question and the program's own comparison
// window. Like the rest of the window's texts they are Spanish, in UTF-8.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace ui {

enum class VersionAction { kOpen, kSaveAs, kCompareWithCurrent, kCompareWithPrevious };

struct VersionMenuEntry {
    VersionAction action;
    const char* text;
};

// The history list's context menu, in the order shown.
inline constexpr std::array<VersionMenuEntry, 4> kHistoryMenu = {{
    {VersionAction::kOpen, "Abrir"},
    {VersionAction::kSaveAs, "Guardar como…"},
    {VersionAction::kCompareWithCurrent, "Comparar con el archivo actual"},
    {VersionAction::kCompareWithPrevious, "Comparar con la versión anterior"},
}};

enum class FilesAction { kVerify };

struct FilesMenuEntry {
    FilesAction action;
    const char* text;
};

// The files list's context menu.
inline constexpr std::array<FilesMenuEntry, 1> kFilesMenu = {{
    {FilesAction::kVerify, "Verificar copias"},
}};

// The texts of a menu's entries, in order, as a face lists them.
template <typename Menu>
std::vector<const char*> MenuTexts(const Menu& menu) {
    std::vector<const char*> texts;
    texts.reserve(menu.size());
    for (const auto& entry : menu) texts.push_back(entry.text);
    return texts;
}

// The save dialog: it starts in `folder` (native) with `name` proposed, and asks nothing
// about a file that is there already (the window asks itself).
struct SaveDialogTexts {
    std::string title;
    std::string folder;
    std::string name;
};

// A question with two buttons, the yes-button on the left and the no-button (focused, and
// what Enter or closing the window answers) on the right. `warning` shows it as a warning.
struct Question {
    std::string title;
    std::string text;
    std::string yes_text;
    std::string no_text;
    bool warning = false;
};

// The program's own comparison: read-only text, a fixed-width font, lines separated by "\n".
struct ComparisonTexts {
    std::string title;
    std::string text;
};

}  // namespace ui
