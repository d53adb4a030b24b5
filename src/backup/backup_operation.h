// One operation of the backup engine on the backup folder, from its start to its end: it holds
// the folder's lock (platform/operation_lock.h) so that no other pass, pruning or restore of
// the folder runs meanwhile, in this program or another, and keeps the intent journal that lets
// the next operation finish what this one leaves undone should it die.
//
// What an operation notes before it acts, and what the next operation does with it:
//   "temporaries" prefix folder   before its first temporary in the native folder (the backup
//                                 folder, or a working file's): the temporaries there whose
//                                 names start so are removed ("temporaries" prefix, without a
//                                 folder, as earlier journals have it: in the backup folder)
//   "versions" name path ...      before a group's versions are named: a version that is there
//                                 without a history row of its file gets its row, with the
//                                 size, date and time of the file (a version carries its
//                                 source's modification time)
//   "deletions" name ...          before the history lets go of the versions pruning deletes:
//                                 such a file no history row names is deleted
// Of several records of one name, the last counts. The journal is removed when the operation
// ends with every version it named recorded, so an operation that finds none spends nothing on
// this; only after a crash or a failed history is the backup folder read once for temporaries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backup/backup.h"
#include "backup/version_group.h"
#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/operation_lock.h"

namespace backup::internal {

class Operation {
public:
    // Waits for the backup folder's lock (`progress` is told when it must), then begins the
    // file system's operation, so that its listings show what the last holder left. The
    // catalogue's notices are held until the lock is released: a message window that waits for
    // a person never keeps another program's pass waiting.
    Operation(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
              const ProgressCallback& progress);
    ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Ok, or why the operation must not run (OperationHold::refusal).
    const platform::Status& refusal() const { return hold_.refusal(); }

    // Finishes what an operation that died (or could not write its history) left, beyond the
    // temporaries the hold removed: records each version it named without a history row and
    // deletes the versions its pruning let go of. HISTORIAL must be open. Does nothing without
    // the lock, as the journal may then be another's that is alive.
    void FinishLeftBehind(catalogue::Catalogue& catalogue, platform::FileSystem& file_system);

    // Notes that the group's versions are about to be named.
    platform::Status NoteVersions(const std::vector<GroupedFile>& files);

    // Notes that the version files `names` are about to lose their history rows and be deleted.
    platform::Status NoteDeletions(const std::vector<std::string>& names);

    // A version noted may lack its history row: the journal stays for the next operation.
    void KeepJournal() { hold_.keep_journal_ = true; }

private:
    platform::NoticesHeld notices_;  // released after the lock, as it is made before it
    OperationHold hold_;
};

}  // namespace backup::internal
