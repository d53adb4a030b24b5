// What the window is given by start-up: the program's services, which live longer than it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "restore/comparison_program.h"

namespace ui {

struct WindowContext {
    platform::ErrorManager& errors;
    platform::IniFile& ini;  // ".\ARCAVEX.INI", where the placements are kept
    catalogue::Catalogue& catalogue;
    platform::FileSystem& files;
    std::string working_folder;  // native, fixed at start-up; the file dialogs start here
    // Shows a file with the desktop's viewer (the help file, on F1); empty is the desktop's
    // own. Tests put theirs, so that no real viewer starts.
    std::function<void(const std::string& native_path)> open_document = {};
    // The comparison programs looked for when ARCAVEX.INI names none; tests put their own, so
    // that none that happens to be installed starts.
    std::vector<std::string> comparison_programs = restore::KnownComparisonPrograms();
};

}  // namespace ui
