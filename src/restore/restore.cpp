// Restoring stored versions over the working files: the version of an ARCHIVOS row's date and
// time, found through its history row, or the stored copy a history row names; before either
// writes over a working file, the state the file has is kept as a version when it has none.
#include "restore/restore.h"

#include "backup/backup.h"
#include "backup/restore_hold.h"
#include "backup/version_name.h"
#include "backup/version_owners.h"
#include "platform/path.h"

namespace restore {
namespace {

// A catalogue path in the form restore hands to the file system.
std::string UsablePath(std::string_view field) { return platform::SourcePathKey(field); }

// The state a watched file's row records: the state of its last copy, which has its version.
using RecordedState = std::optional<platform::DirectoryEntry>;

platform::DirectoryEntry StateOfRow(std::uint32_t size, platform::DayNumber date,
                                    platform::StoredTime time) {
    return {size, date, platform::UnpackTime(time)};
}

// The stored copy of `source_path`'s version for `date` and `time`: the one its history row
// names; without a row (a copy whose row was never written), the minute's first name, unless
// a row of another watched file names that one and the copy does not carry this very date and
// time to the second (before version names were numbered, a second file of the base name
// changed in the same minute was copied over the first one's version without a row of its
// own: the copy then carries its modification time). Empty when there is none.
std::string VersionToRestore(catalogue::Historial& historial, backup::VersionOwners& owners,
                             platform::FileSystem& files, const std::string& source_path,
                             const platform::DirectoryEntry& recorded) {
    if (const std::optional<std::string> destino = backup::RecordedVersion(
            historial, source_path, recorded.date, recorded.time, recorded.size)) {
        return UsablePath(*destino);
    }
    std::string name =
        backup::BuildVersionName(backup::kRestoreFolder, source_path, recorded.date, recorded.time);
    if (owners.OwnerOf(name, source_path) == backup::VersionOwners::Owner::kAnotherFile) {
        const std::optional<platform::DirectoryEntry> copy = files.Examine(name).entry;
        if (!copy || copy->date != recorded.date || copy->time != recorded.time) return {};
    }
    return name;
}

// Whether a version in the backup folder holds `state`, the working file's: a history row of the
// file records it (or the watched file's row does, `recorded`, whose version RecordedVersion
// finds), and the copy the row names is there and lists as that very state. A row whose copy is
// gone, or holds other bytes (a second file of the base name copied over it by an earlier
// program), keeps nothing.
bool StateIsStored(catalogue::Historial& historial, platform::FileSystem& files,
                   const std::string& source_path, const platform::DirectoryEntry& state,
                   const RecordedState& recorded) {
    const auto holds_state = [&](const std::optional<std::string>& version) {
        return version && files.Examine(UsablePath(*version)).entry == state;
    };
    return holds_state(backup::VersionOfState(historial, source_path, state)) ||
           (state == recorded && holds_state(backup::RecordedVersion(
                                     historial, source_path, state.date, state.time, state.size)));
}

// What a restore of one file tells before its copy.
backup::Progress OneFile() {
    backup::Progress told;
    told.files_to_examine = 1;
    return told;
}

FileRestore Outcome(std::string path, RestoreOutcome outcome, platform::Status problem = {}) {
    return {std::move(path), outcome, std::move(problem), {}};
}

// Copies `version` back over `source_path`, first keeping the working file's state as a version
// when no version holds it (StateIsStored);
// tells `progress` of a long copy's bytes with `told` (its count of files, the file restored).
FileRestore CopyBack(backup::RestoreHold& hold, catalogue::Historial& historial,
                     platform::FileSystem& files, const std::string& version,
                     const std::string& source_path, const RecordedState& recorded,
                     const backup::ProgressCallback& progress, backup::Progress told) {
    if (version.empty() || !files.Exists(version)) {
        return Outcome(
            source_path, RestoreOutcome::kNoStoredCopy,
            platform::Status::NotFound("no stored copy of this version is in the backup folder",
                                       version.empty() ? source_path : version));
    }
    FileRestore restored = Outcome(source_path, RestoreOutcome::kRestored);
    const platform::PathInfo now = files.Examine(source_path);
    // Something that is there but cannot be examined (a folder, a hidden file, no permission)
    // cannot be kept first, so it is not written over.
    if (now.exists && !now.entry) {
        return Outcome(source_path, RestoreOutcome::kKept,
                       platform::Status::InvalidArgument(
                           "cannot keep the state of " + source_path +
                               " before restoring it: it is no plain file that can be read",
                           source_path));
    }
    if (now.entry && !StateIsStored(historial, files, source_path, *now.entry, recorded)) {
        platform::Result<std::string> kept = hold.KeepState(source_path, *now.entry);
        if (!kept.ok()) return Outcome(source_path, RestoreOutcome::kKept, kept.status());
        restored.kept_as = std::move(*kept);
    }
    told.copying = source_path;
    const platform::CopyProgress telling = backup::TellingBytes(progress, told);
    platform::Status copied =
        platform::RetryWhileInUse([&] { return files.CopyTelling(version, source_path, telling); });
    // In place, only its durability unknown: restored.
    if (!copied.ok() && copied.kind() != platform::StatusKind::kNotDurable) {
        restored.outcome = RestoreOutcome::kNotRestored;
        restored.problem = std::move(copied);
    }
    return restored;
}

// RestoreVersion inside a hold already taken, so that a walk over many files keeps one set of
// folder listings and one reading of the history's owners.
FileRestore RestoreFromRow(backup::RestoreHold& hold, catalogue::Historial& historial,
                           platform::FileSystem& files, std::string_view field,
                           const platform::DirectoryEntry& recorded,
                           const backup::ProgressCallback& progress, const backup::Progress& told) {
    std::string source_path = UsablePath(field);
    // Never copied (date 0), or never to be: there is nothing to restore.
    if (recorded.date == platform::kNoDate || platform::BaseName(source_path).empty()) {
        return Outcome(std::move(source_path), RestoreOutcome::kNothingStored);
    }
    const std::string version =
        VersionToRestore(historial, hold.owners(), files, source_path, recorded);
    return CopyBack(hold, historial, files, version, source_path, recorded, progress, told);
}

// The state the watched file `path`'s row records, when it is watched.
RecordedState WatchedState(catalogue::Archivos& archivos, std::string_view path) {
    archivos.Clear();
    archivos.ARC.ARCHIVO = path;
    if (!archivos.Get(catalogue::Archivos::INDICE).ok()) return std::nullopt;
    return StateOfRow(archivos.ARC.SIZE, archivos.ARC.DATE, archivos.ARC.TIME);
}

}  // namespace

std::vector<const FileRestore*> RestoreResult::NotRestored() const {
    std::vector<const FileRestore*> not_restored;
    for (const FileRestore& file : files) {
        if (file.outcome == RestoreOutcome::kNoStoredCopy ||
            file.outcome == RestoreOutcome::kKept || file.outcome == RestoreOutcome::kNotRestored) {
            not_restored.push_back(&file);
        }
    }
    return not_restored;
}

RestoreResult RestoreVersion(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                             std::string_view source_path, platform::DayNumber date,
                             platform::StoredTime time, std::uint32_t size,
                             const backup::ProgressCallback& progress) {
    RestoreResult result;
    backup::RestoreHold hold(catalogue, files, progress);
    result.refusal = hold.refusal();
    if (!result.refusal.ok()) return result;
    result.files.push_back(RestoreFromRow(hold, catalogue.historial(), files, source_path,
                                          StateOfRow(size, date, time), progress, OneFile()));
    return result;
}

RestoreResult RestoreAllFiles(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                              const backup::ProgressCallback& progress) {
    RestoreResult result;
    catalogue::Archivos& archivos = catalogue.archivos();
    backup::RestoreHold hold(catalogue, files, progress);
    result.refusal = hold.refusal();
    if (!result.refusal.ok()) return result;
    backup::Progress told;
    told.files_to_examine = archivos.Records();
    if (platform::Status set = archivos.Set(); !set.ok()) {
        result.ended_early = std::move(set);
        return result;
    }
    while (!archivos.WalkEnded()) {
        if (platform::Status next = archivos.Next(); !next.ok()) {
            result.ended_early = std::move(next);
            return result;
        }
        const std::string field = archivos.ARC.ARCHIVO.str();
        const platform::DirectoryEntry recorded =
            StateOfRow(archivos.ARC.SIZE, archivos.ARC.DATE, archivos.ARC.TIME);
        told.copying = field;
        backup::Report(progress, told);
        result.files.push_back(
            RestoreFromRow(hold, catalogue.historial(), files, field, recorded, progress, told));
        ++told.files_done;
    }
    told.copying = {};
    backup::Report(progress, told);
    return result;
}

RestoreResult RestoreSelectedFile(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                  const std::optional<catalogue::FilesListRow>& row,
                                  const backup::ProgressCallback& progress) {
    if (!row) return {};
    return RestoreVersion(catalogue, files, row->archivo.view(), row->date, row->time, row->size,
                          progress);
}

RestoreResult RestoreSelectedVersion(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                     const catalogue::HistoryListRow& row,
                                     const backup::ProgressCallback& progress) {
    RestoreResult result;
    backup::RestoreHold hold(catalogue, files, progress);
    result.refusal = hold.refusal();
    if (!result.refusal.ok()) return result;
    const std::string source_path = UsablePath(row.archivo.view());
    result.files.push_back(
        CopyBack(hold, catalogue.historial(), files, UsablePath(row.destino.view()), source_path,
                 WatchedState(catalogue.archivos(), source_path), progress, OneFile()));
    return result;
}

}  // namespace restore
