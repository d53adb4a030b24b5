// Restoring stored versions over the developer's working files. It keeps no state between calls.
//
// A restore copies a stored version from the backup folder onto its working file through
// FileSystem::Copy, which writes a temporary beside the target (beside the file a symbolic link
// points to, for a working file kept as a link, which stays a link) and renames it over, so a
// restore that fails or is interrupted leaves the working file exactly as it was, and a restored
// file carries the stored copy's modification time (the next changes-only pass therefore sees it
// as unchanged). Each folder a restore makes temporaries in is noted in the backup folder's
// intent journal first, so that the temporaries of a restore that was killed are removed by the
// next operation on the folder (backup/folder_operation.h). No folder is ever created: a working
// file whose folder is gone is not restored.
//
// A restore keeps what it overwrites: before it writes over a working file whose current state
// has no version (its size, date and time to the second match neither the watched file's row
// nor any history row of the file, or the copy that row names is gone or lists as another
// state), it stores that state as a version with its history row
// (backup::RestoreHold::KeepState), so that one "Restaurar Uno" of that row undoes the restore.
// When that fails, the working file is not written over. ARCHIVOS is never written, and nothing
// is pruned.
//
// Each restore returns what became of every file it looked at (RestoreResult); none shows or
// logs anything, and the only messages that can appear come from the table managers. Where the
// backup folder's lock refuses it (another program may be writing the folder and cannot be kept
// out) a restore touches nothing and says why. A file another program holds open without
// sharing (Windows) is tried again a few times and then reported as in use. What they may not
// see themselves (the rows selected in the window's lists) comes in as arguments; the
// confirmations, the notices and the reloading of the lists belong to the caller. Restores hold
// the backup folder's lock for their length, as passes and prunings do (backup/backup.h); one
// that must wait tells `progress` (Progress::waiting_for_lock), and a long copy back tells
// `progress` of its bytes (Progress::bytes_copied) under the file's name. The restores read
// ARCHIVOS and HISTORIAL and write HISTORIAL as the caller holds them open (the main window
// does). Single-threaded; no call throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/progress.h"
#include "catalogue/list_pages.h"
#include "catalogue/tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace restore {

// What became of one working file a restore looked at.
enum class RestoreOutcome {
    kRestored,       // the working file holds the version's bytes and modification time
    kNothingStored,  // the file has no version to restore (never copied, or a path without a
                     // base name): untouched, and nothing is missing
    kNoStoredCopy,   // its version is not in the backup folder (deleted by hand): untouched
    kKept,           // its state had no version and could not be stored first: untouched
    kNotRestored,    // the copy back failed (folder gone, read-only, disk full, in use):
                     // untouched
};

struct FileRestore {
    std::string path;  // the source path, as the restore used it
    RestoreOutcome outcome = RestoreOutcome::kRestored;
    // Why, for kNoStoredCopy, kKept and kNotRestored: StatusKind::kInUse for a file another
    // program holds, kNotFound for a missing folder or version, and so on.
    platform::Status problem;
    // The version that now holds the state the working file had before (KeepState), when the
    // restore stored one: after kRestored, the way back; after kNotRestored, an extra copy.
    std::string kept_as;
};

struct RestoreResult {
    platform::Status refusal;        // why the restore did not run at all; then `files` is empty
    platform::Status ended_early;    // why the walk over ARCHIVOS ended before its last row
    std::vector<FileRestore> files;  // every file looked at, in the order of the restore

    // The files not restored although they had a version: kNoStoredCopy, kKept, kNotRestored.
    std::vector<const FileRestore*> NotRestored() const;
    bool AllDone() const { return refusal.ok() && ended_early.ok() && NotRestored().empty(); }
};

// Copies the version of `source_path` stored for `date` and `time` (a day number and a stored
// time, as ARC:DATE and ARC:TIME hold them; `size` as ARC:SIZE, the state of the watched file's
// row) from the backup folder onto the working file, replacing it or creating it in its existing
// folder, after keeping the working file's state as a version when it has none; a working file
// that is a symbolic link is restored into the file it points to. The version is the stored
// copy that the file's history row for that date and minute names (backup::RecordedVersion), so
// that two watched files of one base name each get their own bytes back; without such a row,
// the version name built from the date and time, unless another watched file's row names it and
// the copy does not carry this very date and time. The path is used left-justified, upper-cased
// and without trailing blanks.
RestoreResult RestoreVersion(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                             std::string_view source_path, platform::DayNumber date,
                             platform::StoredTime time, std::uint32_t size,
                             const backup::ProgressCallback& progress = {});

// Restores, for every ARCHIVOS row in stored order, the version of its date and time as
// RestoreVersion finds it (the copy of its last successful backup). A file not restored does
// not stop the walk. `progress` hears of every row read and of every file about to be copied
// back, and of a wait for the backup folder's lock.
RestoreResult RestoreAllFiles(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                              const backup::ProgressCallback& progress = {});

// The same for the selected row of the files list; no row (an empty list) restores nothing.
RestoreResult RestoreSelectedFile(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                  const std::optional<catalogue::FilesListRow>& row,
                                  const backup::ProgressCallback& progress = {});

// Copies the stored copy the history row names onto the source path it names, after keeping
// the working file's state as a version when neither the file's watched-file row (looked up
// through ARC:INDICE) nor a history row records it.
RestoreResult RestoreSelectedVersion(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                     const catalogue::HistoryListRow& row,
                                     const backup::ProgressCallback& progress = {});

}  // namespace restore
