// Pieces the backup passes and pruning share inside the backup engine: the steps without the
// start of an operation (so a pass keeps its folder listings for its whole length), the one
// rule deciding what a failed step does, the limit's range and the test of the backup folder.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "backup/backup.h"
#include "catalogue/version_key.h"

namespace backup::internal {

// The steps of a pass or a pruning that can fail, and what each failure means for the walk.
enum class FailedStep {
    kCopyVersion,        // the file system could not copy a watched file into the backup folder
    kDeleteVersionFile,  // the copy of a version could not be deleted
    kDeleteHistoryRow,   // HISTORIAL refused to delete a row
    kReadCatalogue,      // the next row of a scan could not be read
};

enum class FailureAction {
    kSkip,  // the failure concerns one file: leave it as it is and go on with the walk
    kStop,  // the catalogue cannot be read or written: end this walk
};

// Every failure of a file (missing, locked, a full disk, a name too long) is confined to that
// file, which the next pass tries again. A catalogue that cannot be read cannot be walked, and
// one that cannot delete a history row must not lose the copy that row names.
constexpr FailureAction OnFailure(FailedStep step) {
    switch (step) {
        case FailedStep::kCopyVersion:
        case FailedStep::kDeleteVersionFile: return FailureAction::kSkip;
        case FailedStep::kDeleteHistoryRow:
        case FailedStep::kReadCatalogue: return FailureAction::kStop;
    }
    return FailureAction::kStop;
}

// The limit a pruning keeps: `stored` forced into 1..50.
int UsableLimit(int stored);

// The file a HIS:DESTINO names directly inside the backup folder, and the spelling in which two
// names of one version compare equal: the catalogue's, which keys the history by it.
using catalogue::FileInBackupFolder;
using catalogue::FoldedVersion;

// The file of a history row (or of an operation's journal) that may be deleted as a version: a
// version name, directly in the backup folder (FileInBackupFolder). Empty for anything else (a
// catalogue file or its journal, a temporary, a file of the user's, a file elsewhere), which
// no row ever costs the user.
std::string_view VersionFile(std::string_view destino);

// The key by which ARC:INDICE and HIS:INDARCHIVO find a watched file's rows: the path
// upper-cased, trailing blanks removed. Rows whose paths differ only in letter case or
// trailing blanks are one file's.
std::string KeyOf(std::string_view path);

// The path handed to the file system for a catalogue path: without the trailing blanks that
// left-justifying moved there, which the catalogue's texts ignore (as Windows does in names).
std::string_view FileSystemPath(std::string_view catalogue_path);

// Reads the next row of a scan into the table's buffer (the end of the walk tested first,
// TableManager::WalkEnded); false at the end of the scan, or when rows that cannot be read end
// the walk: the table manager has then shown its notice, and `ended_early` (when given) gets
// why, so that the walk's caller can say that rows were never examined.
inline bool NextRow(catalogue::TableManager& table, platform::Status* ended_early = nullptr) {
    while (!table.WalkEnded()) {
        platform::Status next = table.Next();
        if (next.ok()) return true;
        if (OnFailure(FailedStep::kReadCatalogue) == FailureAction::kStop) {
            if (ended_early != nullptr) *ended_early = std::move(next);
            return false;
        }
    }
    if (ended_early != nullptr && table.ErrorCode() != 0) {
        *ended_early = platform::Status::IoError(table.ErrorText());
    }
    return false;
}

// Adds the history row of a version just copied under `name` with the state `entry` (through
// InsertRow, which shows its own notice); false when it could not be written.
bool AddHistoryRow(catalogue::Historial& historial, std::string_view source_path,
                   std::string_view name, const platform::DirectoryEntry& entry);

// What storing one version came to, and why when it did not store and record it (for a
// version in place whose folder could not be flushed, a StatusKind::kNotDurable beside
// kCopied).
struct Stored {
    BackupOutcome outcome;
    platform::Status problem;
};

// BackupOneFile and PruneVersions within an operation already begun; StoreVersion stores the
// version under `name` (ChooseVersionName), kNoName when it is empty. When the watched file's
// row cannot be written (`watched_row_refusal` says why, or its write fails), the version is
// kNotRecorded: in place with its history row, the watched file's row as it was.
Stored StoreVersion(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                    std::string_view source_path, const platform::DirectoryEntry& entry,
                    const std::string& name, const platform::Status& watched_row_refusal);
// PruneVersionsOf keeps, besides the version of the state the watched file's row records,
// `just_stored` (when given): the version of the state the file holds now, which is its only
// backup of it while that row could not be written. Returns the DESTINO of each version whose
// row it deleted.
std::vector<std::string> PruneVersionsOf(catalogue::Catalogue& catalogue,
                                         platform::FileSystem& file_system,
                                         std::string_view source_path, int limit,
                                         std::string_view just_stored = {});

}  // namespace backup::internal
