// Restoring stored versions over the working files: the version of an ARCHIVOS row's date and
// time, found through its history row, or the stored copy a history row names.
#include "restore/restore.h"

#include "backup/backup.h"
#include "backup/version_name.h"
#include "backup/version_owners.h"
#include "platform/path.h"

namespace restore {
namespace {

// A catalogue path in the form restore hands to the file system.
std::string UsablePath(std::string_view field) {
    return platform::SourcePathKey(field);
}

// The stored copy of `source_path`'s version for `date` and `time`: the one its history row
// names; without a row (a copy whose row was never written), the minute's first name, unless
// a row of another watched file names that one and the copy does not carry this very date and
// time to the second (before version names were numbered, a second file of the base name
// changed in the same minute was copied over the first one's version without a row of its
// own: the copy then carries its modification time). Empty when there is none.
std::string VersionToRestore(catalogue::Historial& historial, backup::VersionOwners& owners,
                             platform::FileSystem& files, const std::string& source_path,
                             platform::DayNumber date, platform::ClockTime time) {
    if (platform::BaseName(source_path).empty()) return {};
    if (const std::optional<std::string> destino =
            backup::RecordedVersion(historial, source_path, date, time)) {
        return UsablePath(*destino);
    }
    std::string name = backup::BuildVersionName(backup::kRestoreFolder, source_path, date, time);
    if (owners.OwnerOf(name, source_path) == backup::VersionOwners::Owner::kAnotherFile) {
        const std::optional<platform::DirectoryEntry> copy = files.Examine(name).entry;
        if (!copy || copy->date != date || copy->time != time) return {};
    }
    return name;
}

// What a restore of one file tells before its copy.
backup::Progress OneFile() {
    backup::Progress told;
    told.files_to_examine = 1;
    return told;
}

// Copies `version` back over `source_path`, telling `progress` of a long copy's bytes with
// `told` (its count of files, the file being restored). A failed copy leaves the working file
// as it was and is not reported.
void CopyBack(platform::FileSystem& files, const std::string& version,
              const std::string& source_path, const backup::ProgressCallback& progress,
              backup::Progress told) {
    told.copying = source_path;
    files.CopyTelling(version, source_path, backup::TellingBytes(progress, told));
}

// RestoreVersion inside an operation already begun, so that a walk over many files keeps one
// set of folder listings and one reading of the history's owners.
void CopyBackVersion(catalogue::Historial& historial, backup::VersionOwners& owners,
                     platform::FileSystem& files, std::string_view field, platform::DayNumber date,
                     platform::StoredTime time, const backup::ProgressCallback& progress,
                     const backup::Progress& told) {
    const std::string source_path = UsablePath(field);
    const std::string version =
        VersionToRestore(historial, owners, files, source_path, date, platform::UnpackTime(time));
    if (version.empty() || !files.Exists(version)) return;
    CopyBack(files, version, source_path, progress, told);
}

}  // namespace

platform::Status RestoreVersion(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                std::string_view source_path, platform::DayNumber date,
                                platform::StoredTime time,
                                const backup::ProgressCallback& progress) {
    const backup::OperationHold hold(files, progress);
    if (!hold.refusal().ok()) return hold.refusal();
    backup::VersionOwners owners(catalogue.historial());
    CopyBackVersion(catalogue.historial(), owners, files, source_path, date, time, progress,
                    OneFile());
    return platform::Status::Ok();
}

platform::Status RestoreAllFiles(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                 const backup::ProgressCallback& progress) {
    catalogue::Archivos& archivos = catalogue.archivos();
    const backup::OperationHold hold(files, progress);
    if (!hold.refusal().ok()) return hold.refusal();
    backup::Progress told;
    told.files_to_examine = archivos.Records();
    backup::VersionOwners owners(catalogue.historial());
    if (!archivos.Set().ok()) return platform::Status::Ok();
    while (!archivos.WalkEnded()) {
        if (!archivos.Next().ok()) return platform::Status::Ok();
        told.copying = archivos.ARC.ARCHIVO.view();
        backup::Report(progress, told);
        CopyBackVersion(catalogue.historial(), owners, files, archivos.ARC.ARCHIVO.view(),
                        archivos.ARC.DATE, archivos.ARC.TIME, progress, told);
        ++told.files_done;
    }
    told.copying = {};
    backup::Report(progress, told);
    return platform::Status::Ok();
}

platform::Status RestoreSelectedFile(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                                     const std::optional<catalogue::FilesListRow>& row,
                                     const backup::ProgressCallback& progress) {
    if (!row) return platform::Status::Ok();
    return RestoreVersion(catalogue, files, row->archivo.view(), row->date, row->time, progress);
}

platform::Status RestoreSelectedVersion(platform::FileSystem& files, const catalogue::HistoryListRow& row,
                                        const backup::ProgressCallback& progress) {
    const backup::OperationHold hold(files, progress);
    if (!hold.refusal().ok()) return hold.refusal();
    CopyBack(files, UsablePath(row.destino.view()), UsablePath(row.archivo.view()), progress,
             OneFile());
    return platform::Status::Ok();
}

}  // namespace restore
