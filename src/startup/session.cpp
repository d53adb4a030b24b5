/*
 * Builds the session; members initialize in the order the struct declares them, so errors exists
 * before the catalogue that receives it and is destroyed after it.
 */
#include "startup/session.h"

#include "platform/path.h"
#include "platform/working_folder.h"

namespace startup {

Session::Session(platform::MessageSink& sink, const catalogue::ManagerSettings& settings,
                 platform::ErrorManager::EndProgram end_program)
    : working_folder(platform::WorkingFolder()),
      errors(sink, "ABCError.Log", std::move(end_program)),
      ini(platform::PathResolver().Resolve(kIniFile)),
      catalogue(errors, settings),
      files(platform::NewRealFileSystem()) {}

}  // namespace startup
