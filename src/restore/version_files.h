// A stored version taken out of the backup folder for the user, never changing it: a
// read-only copy to look at or to compare in a scratch folder of the program's own, and a copy
// saved under a name the user chose. Paths named "native" are the system's own (what a file
// dialog gives); a version is named by its HIS:DESTINO. Single-threaded; no call throws.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "catalogue/tables.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace restore {

// The name a version is saved under unless the user gives another: its base name without the
// stamp ("VENTAS.APP" for ".\BACKUPS\140705-0930~2-VENTAS.APP"); a name that carries no
// stamp is kept whole.
std::string SaveNameOf(std::string_view destino);

// The absolute native path of a stored version, below the working folder.
std::string NativeVersionPath(const std::string& working_folder, std::string_view destino);

// A folder of this program's own below the system's temporary folder, readable by its owner
// only, holding read-only copies of versions. It goes, with everything in it, when this goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // A read-only copy of the file `native_source` under `name` (its own modification time
    // kept), in a subfolder of its own, so that a viewer still showing an earlier copy of the
    // same name is never disturbed. The folder is made at the first copy.
    platform::Result<std::string> CopyOut(const std::string& native_source, std::string_view name);

    // The scratch folder's path; empty before the first copy.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int copies_ = 0;
};

// What a chosen target of "Guardar como…" would overwrite.
enum class SaveTarget {
    kNew,             // nothing is there
    kExisting,        // a file the catalogue does not watch
    kWatched,         // a watched file (ARC:INDICE finds it)
    kInBackupFolder,  // inside the backup folder, whose versions are never overwritten
    kNotAFile,        // a folder, or something else that is no plain file
};

// Looks at `native_target` before anything is written. ARCHIVOS must be open.
SaveTarget ExamineSaveTarget(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                             const std::string& working_folder, const std::string& native_target);

// Copies the version crash-safely over `native_target` (or to a new file): the same bytes and
// modification time, all of it in place or the target as it was.
platform::Status SaveVersionAs(platform::FileSystem& files, std::string_view destino,
                               const std::string& native_target);

}  // namespace restore
