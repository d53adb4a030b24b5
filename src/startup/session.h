// What both run modes share, prepared once at start-up in this order and released in reverse:
// the error manager, the INI manager of ".\ARCAVEX.INI", the catalogue's table managers, the
// file system and the working folder, fixed here and never changed.
#pragma once

#include <memory>
#include <string>

#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/ini_manager.h"

namespace startup {

// The INI file's name as the system names its files.
inline constexpr char kIniFile[] = ".\\ARCAVEX.INI";

struct Session {
    Session(platform::MessageSink& sink, const catalogue::ManagerSettings& settings,
            platform::ErrorManager::EndProgram end_program);

    std::string working_folder;
    platform::ErrorManager errors;
    platform::IniManager ini;
    catalogue::Catalogue catalogue;
    std::unique_ptr<platform::FileSystem> files;
};

}  // namespace startup
