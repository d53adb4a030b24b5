// The backup folder held for a restore: the lock and the intent journal that every operation on
// the folder holds (backup/backup.h), the owners of the version names for the restore's length,
// and the keeping of a working file's state as a version before a restore writes over it.
//
// A state kept is a version like any other: a crash-safe copy in the backup folder under the
// name ChooseVersionName gives it, noted in the journal before it is named, with its history
// row. Nothing is pruned meanwhile (the next pass prunes as usual) and ARCHIVOS is not written,
// so the watched file's row still names the copy of its last backup. Single-threaded; no call
// throws.
#pragma once

#include <string>
#include <string_view>

#include "backup/folder_operation.h"
#include "backup/progress.h"
#include "backup/version_owners.h"
#include "catalogue/tables.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace backup {

class RestoreHold {
public:
    // Waits for the backup folder's lock (`progress` hears of the wait, and may stop it), then
    // finishes what an operation that died left, as a pass does. ARCHIVOS and HISTORIAL must be
    // open.
    RestoreHold(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                const ProgressCallback& progress);
    ~RestoreHold();
    RestoreHold(const RestoreHold&) = delete;
    RestoreHold& operator=(const RestoreHold&) = delete;

    // Ok, or why the restore must not run at all (FolderOperation::refusal); it then touches
    // nothing.
    const platform::Status& refusal() const;

    VersionOwners& owners() { return owners_; }

    // Stores `entry`, the state the working file `source_path` has now, as a version of that
    // file with its history row. A file another program holds is tried again a few times
    // (platform::RetryWhileInUse); a file that changes while it is copied is not retried.
    // Returns the version's name, or why the state is not stored and recorded: the working
    // file must then not be written over.
    platform::Result<std::string> KeepState(std::string_view source_path,
                                            const platform::DirectoryEntry& entry);

private:
    catalogue::Catalogue& catalogue_;
    platform::FileSystem& file_system_;
    FolderOperation operation_;
    VersionOwners owners_;
};

}  // namespace backup
