// The check of the backup folder against the catalogue: every history row's version is there,
// holds the size the row records, and holds the bytes whose content hash the catalogue keeps
// (catalogue/version_hashes.h); every version in the folder has a history row.
//
// It changes no version and no history row. A version stored before the catalogue kept hashes
// gets its hash at its first check, once its size is found right: that is the one write it
// makes. It holds the backup folder's lock while it reads, so that no pass or pruning moves a
// version under it. Single-threaded; no call throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backup/progress.h"
#include "catalogue/tables.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace backup {

enum class VersionProblemKind {
    kMissing,       // a history row names a version that is not there
    kNotAFile,      // what is there is a folder, a hidden or system file, or cannot be examined
    kWrongSize,     // the version's size is not the one its row records
    kWrongContent,  // the version's bytes do not give the content hash the catalogue keeps
    kUnreadable,    // the version could not be read through to its end
    kWithoutRow,    // a version in the backup folder that no history row names
};

// One thing wrong with one version.
struct VersionProblem {
    VersionProblemKind kind;
    std::string version;      // the version as its row names it (HIS:DESTINO), or, without a
                              // row, as ".\BACKUPS\" and its name in the folder
    std::string source_path;  // the watched file it is a version of (HIS:ARCHIVO); empty
                              // without a row
    std::string detail;       // a sentence for people, the system's reason included
    friend bool operator==(const VersionProblem&, const VersionProblem&) = default;
};

struct VerifyResult {
    std::int64_t rows_checked = 0;           // history rows whose version was looked at
    std::int64_t hashes_recorded = 0;        // first hashes kept for versions stored before hashes
    std::int64_t versions_without_hash = 0;  // right size, but no hash kept nor recordable
    std::vector<VersionProblem> problems;    // in history order, then those without a row
    // Ok, or why the check did not run at all (the backup folder's lock, or the wait for it
    // stopped: Progress::StopWaiting) or did not see every row (the history unreadable).
    platform::Status unfinished = platform::Status::Ok();
    bool AllGood() const { return problems.empty() && unfinished.ok(); }
};

// Checks the backup folder against the history. Opens HISTORIAL itself (a table already open
// stays open). `progress` hears of every history row checked (files_done of files_to_examine,
// `copying` the version being read, its bytes during a long read) and of a wait for the
// backup folder's lock.
VerifyResult VerifyBackupFolder(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                                const ProgressCallback& progress = {});

}  // namespace backup
