// The backup engine: it stores a version of a watched file as a byte-for-byte copy in the
// backup folder .\BACKUPS\ under a name that carries the source's modification date and time
// (backup/version_name.h), records it in the history, walks the watched files in the two
// backup passes, and prunes each file's versions to the version limit.
//
// It owns nothing but what it writes: the copies in the backup folder, the HISTORIAL rows
// naming them and the size, date and time of each ARCHIVOS row. It leaves to its caller the
// catalogue's open tables (except the unattended pass, which opens and closes its own), the
// confirmation before pruning, and the reloading of any list shown to the user. It shows and
// logs nothing: a watched file that cannot be examined, copied or recorded is skipped and left
// as it was, to be tried again by the next pass, and a pass returns the changed files it could
// not store with the reason of each (PassResult); the only messages a pass can cause are the
// table managers' own (opening a table, inserting a history row, a damaged table).
//
// One writer at a time: every operation here holds the backup folder's lock for its length
// (backup/folder_operation.h), so passes and prunings of one folder never interleave, in this
// program or another; one that must wait says so through its progress callback, with the
// holder's name, and goes on when the other ends, unless the callback stops the wait
// (Progress::StopWaiting): the operation then does not run and says who held the lock. Adding
// and removing watched files take no lock.
//
// What is left on disk: a copy is crash-safe (platform::CopyBatch), so a failed or interrupted
// copy never leaves a torn file under a version's name and never harms the version that was
// there. The passes make versions in groups that share the disk's flushes and write a group's
// rows only once its versions are on disk (backup/version_group.h). A pass notes what it is
// about to publish in the folder's intent journal (backup/folder_operation.h), so the next pass
// removes the temporaries of one that died and gives the versions it named their history rows.
// A watched file's row is marked copied only once its version has a history row. Pruning
// deletes only versions (a file directly in the backup folder whose name is a version name); a
// history row naming anything else (a catalogue file, a file elsewhere) loses its row, never
// the file. It never deletes the version holding the state a watched file's row records.
// Single-threaded; no call throws.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/progress.h"
#include "catalogue/tables.h"
#include "platform/file_system.h"

namespace backup {

enum class BackupOutcome {
    kNoName,       // the source path has no base name: nothing copied, no table changed
    kCopied,       // the copy is in place, it has its history row, and the watched file's row
                   // holds the entry
    kCopyFailed,   // nothing changed: no history row, the watched file's row as it was
    kNotRecorded,  // the copy is in place but its history row, or its watched file's row,
                   // could not be written: the watched file's row as it was, so the next
                   // pass copies it again and gives the version its row
};

// What kept a changed file from being stored and recorded, so that a window can say it in its
// own words.
enum class FileProblem {
    kNotCopied,    // the copy could not be made (or its journal note written)
    kChanged,      // the file changed while it was copied
    kNotRecorded,  // copied, but its history row could not be written
    kNotDurable,   // stored and recorded, but the backup folder could not be flushed
};

// A watched file a pass has something to say about.
struct FileNotice {
    std::string path;    // the source path
    std::string reason;  // a sentence for people, the system's reason included
    FileProblem problem = FileProblem::kNotCopied;
    friend bool operator==(const FileNotice&, const FileNotice&) = default;
};

// Why a pass did not run, or did not examine every watched file.
struct PassStop {
    enum class Kind {
        kRefused,         // the backup folder's lock could not be had: nothing was done
        kRowsUnreadable,  // the watched files after `rows_examined` could not be read
    };
    Kind kind;
    std::string reason;  // a sentence for people, the system's reason included
    std::string path;    // the file the system refused (the lock file), when one
    std::int64_t rows_examined = 0;
    // kRefused after the wait for the lock was stopped (Progress::StopWaiting): who held it, in
    // its own words; empty when the lock file itself refused the pass.
    std::string lock_holder = {};
    friend bool operator==(const PassStop&, const PassStop&) = default;
};

// What a pass did not do. Empty when every changed watched file was stored and recorded.
struct PassResult {
    // Changed files without a recorded version of their current state, in walk order: not
    // copied, changed while copied, or copied without a history row or without their watched
    // file's row written. Each keeps its watched file's row, so the next pass tries again.
    std::vector<FileNotice> not_stored;
    // Files stored and recorded whose backup folder could not be flushed after the version
    // was named: in place, durability unknown.
    std::vector<FileNotice> not_durable;
    // Why the pass did not run, or did not examine every watched file.
    std::vector<PassStop> unfinished;
    bool AllStored() const {
        return not_stored.empty() && not_durable.empty() && unfinished.empty();
    }
};

// Stores one version of the watched file `source_path` (the left-justified, upper-cased form
// of its ARC:ARCHIVO, platform::SourcePath) whose listing gave `entry`. The current ARCHIVOS
// row must be that file's row: on success it is updated in place with the entry's size, date
// and time. HISTORIAL must be open. The version's name is chosen by ChooseVersionName
// (backup/version_owners.h), so it never replaces another watched file's version nor one of
// another state: a file changed twice within one minute gets a numbered version for its second
// state. A name this file has no history row for gets one; the version of this very state
// (copied again unchanged) is copied over and keeps its one row.
// The watched file's row is written only once the version has its history row. Where the backup
// folder's lock refuses the operation (FolderOperation::refusal) nothing is touched: kCopyFailed.
BackupOutcome BackupOneFile(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                            std::string_view source_path, const platform::DirectoryEntry& entry,
                            const ProgressCallback& progress = {});

// The interactive pass over every ARCHIVOS row in stored order: stores a version of each
// watched file that changed since its last copy (of every listable one when `copy_all`), and
// prunes each file copied to the limit held in config's current row (a value outside 1..50 is
// taken as the nearest of 1 and 50). ARCHIVOS, HISTORIAL and config must be open, the settings
// row loaded. A file whose copy failed is not pruned. `progress` hears of every watched file
// examined and of every file about to be copied, and of a wait for the backup folder's lock.
PassResult RunBackupPass(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                         bool copy_all, const ProgressCallback& progress = {});

// The pass of a run from a scheduler: opens config, HISTORIAL and ARCHIVOS itself and closes
// them at the end; takes the limit from the first settings row, adding a row with the default
// limit when config is empty and forcing a stored value into 1..50 for this pass only (the
// stored value is left as it is); then stores a version of each watched file that changed and
// prunes it, also after a failed copy (which removes only versions already beyond the limit).
PassResult RunUnattendedBackup(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                               const ProgressCallback& progress = {});

// RunUnattendedBackup over the watched files among `source_paths` only (ARC:ARCHIVO texts,
// compared as ARC:INDICE compares them; every watched file when none): what a resident
// watcher runs once files it saw change have been quiet for a while.
PassResult RunUnattendedBackupOf(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                                 const std::optional<std::vector<std::string>>& source_paths,
                                 const ProgressCallback& progress = {});

// Deletes the oldest versions of `source_path` (in the form BackupOneFile takes), each as its
// history row and its copy, until `limit` remain; a limit outside 1..50 is taken as the nearest
// of 1 and 50. Oldest means the earliest source modification date and time, not the earliest
// copy. The versions are the history rows of the file's key (HIS:INDARCHIVO: paths differing
// only in letter case or trailing blanks are one file). The version holding the state the
// file's ARCHIVOS row records (its date and time, RecordedVersion) is never deleted: the oldest
// of the others go. A copy that is already gone or cannot be deleted does not keep its row; a
// row naming anything but a version directly in the backup folder is deleted without touching
// that file. ARCHIVOS and HISTORIAL must be open; ARCHIVOS's buffer is overwritten. Returns ok,
// or why it did not run at all (FolderOperation::refusal), having touched nothing.
platform::Status PruneVersions(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                               std::string_view source_path, int limit,
                               const ProgressCallback& progress = {});

// PruneVersions for every watched file in ARCHIVOS, with the limit held in config's current
// row, whether the file still exists or not. Versions of paths no longer watched are kept.
// ARCHIVOS, HISTORIAL and config must be open. Asks nothing: confirming is the caller's job.
// `progress` hears of every watched file whose versions were counted, and of a wait for the
// backup folder's lock. Returns ok, or why it did not run at all, as PruneVersions does.
platform::Status PruneAllVersions(catalogue::Catalogue& catalogue,
                                  platform::FileSystem& file_system,
                                  const ProgressCallback& progress = {});

}  // namespace backup
