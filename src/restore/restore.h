// Restore and catalogue upkeep: copying stored versions back over the developer's working
// files, adding and removing watched files, and importing the older history. It keeps no state
// between calls.
//
// Restore reads the catalogue and never changes it. It copies a stored version from the backup
// folder onto its working file through FileSystem::Copy, which writes a temporary beside the
// target (beside the file a symbolic link points to, for a working file kept as a link, which
// stays a link) and renames it over, so a restore that fails or is interrupted leaves the
// working file exactly as it was, and a restored file carries the stored copy's modification
// time (the next changes-only pass therefore sees it as unchanged). Each folder a restore makes
// temporaries in is noted in the backup folder's intent journal first, so that the temporaries
// of a restore that was killed are removed by the next operation on the folder, a restore too
// (backup::OperationHold). No folder is ever created: a working file
// whose folder is gone is not restored. A stored copy that is missing, a path without a base
// name, a target the system refuses or a path too long for it restores nothing for that file.
//
// None of these operations shows or logs anything: every failure of a file is silent, and the
// only messages that can appear come from the table managers when a table is opened. A restore
// returns only whether it could run at all: where the backup folder's lock refuses it (another
// program may be writing the folder and cannot be kept out, backup::OperationHold::refusal), it
// touches nothing and returns why; otherwise ok. What they
// may not see themselves (the rows selected in the window's lists, the files chosen in a file
// dialog) comes in as arguments; the confirmations and the reloading of the lists belong to the
// caller. Restores hold the backup folder's lock for their length, as passes and prunings do
// (backup/backup.h): a restore never reads a version a pass is replacing or a pruning deleting;
// one that must wait tells `progress` (Progress::waiting_for_lock). A long copy back tells
// `progress` of its bytes (Progress::bytes_copied) under the file's name. RestoreAllFiles and the
// upkeep of watched files work on ARCHIVOS, and the restores read HISTORIAL, as the caller holds
// them open (the main window does); history recovery opens its two tables itself and closes
// each once. Single-threaded; no call throws.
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

// Copies the version of `source_path` stored for `date` and `time` (a day number and a stored
// time, as ARC:DATE and ARC:TIME hold them) from the backup folder onto the working file,
// replacing it or creating it in its existing folder; a working file that is a symbolic link
// is restored into the file it points to. The version is the stored copy that the file's
// history row for that date and minute names (backup::RecordedVersion), so that two watched
// files of one base name each get their own bytes back; without such a row, the version name
// built from the date and time, unless another watched file's row names it and the copy does
// not carry this very date and time. HISTORIAL is read
// as the caller holds it open (the main window does). The path is used left-justified,
// upper-cased and without trailing blanks. Nothing happens when the path has no base name or
// no stored copy of that version exists.
platform::Status RestoreVersion(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                std::string_view source_path, platform::DayNumber date,
                                platform::StoredTime time,
                                const backup::ProgressCallback& progress = {});

// Restores, for every ARCHIVOS row in stored order, the version of its date and time as
// RestoreVersion finds it (the copy of its last successful backup). A row that restores nothing
// does not stop the walk.
// `progress` hears of every row read and of every file about to be copied back, and of a wait
// for the backup folder's lock.
platform::Status RestoreAllFiles(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                 const backup::ProgressCallback& progress = {});

// The same for the selected row of the files list; no row (an empty list) restores nothing.
platform::Status RestoreSelectedFile(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                     const std::optional<catalogue::FilesListRow>& row,
                                     const backup::ProgressCallback& progress = {});

// Copies the stored copy the history row names onto the source path it names, without
// testing first that the copy exists (a missing one makes the copy fail, silently).
platform::Status RestoreSelectedVersion(platform::FileSystem& files, const catalogue::HistoryListRow& row,
                                        const backup::ProgressCallback& progress = {});

// Adds each chosen path, in order, as AddWatchedFile does. The paths are those a file dialog
// gives, of up to 260 characters each; an empty list adds nothing.
void AddChosenFiles(catalogue::Catalogue& catalogue, const std::vector<std::string>& chosen_paths);

// Adds a watched file unless ARC:INDICE already finds the path as given (letter case and
// trailing blanks ignored, leading blanks counted). The new row holds the path left-justified
// and upper-cased, size 0, date 0 and the empty time, which mark a file never copied; it is
// added with a plain Add, and an add that fails leaves the table as it was.
void AddWatchedFile(catalogue::Catalogue& catalogue, std::string_view path);

// Deletes the first ARCHIVOS row, in stored order, whose ARC:ARCHIVO equals `name` (trailing
// blanks ignored, letter case counted). Nothing else goes: the file's history rows, its
// stored copies and the working file stay. No name (an empty files list) removes nothing.
void RemoveSelectedFile(catalogue::Catalogue& catalogue, const std::optional<std::string>& name);

// Copies into HISTORIAL every row of the older history HISTORIAL2, in stored order, whose
// source path, date and time HIS:INDARCHIVO does not yet hold (letter case of the path
// ignored); of several such rows the first wins. The version number is not carried; the rest
// of the row is. A missing HISTORIAL.TPS is created empty. Opens both tables through their
// managers and closes each once, so a HISTORIAL the window holds open stays open.
void RecoverHistory(catalogue::Catalogue& catalogue);

}  // namespace restore
