// Restoring stored versions over the working files: the version named by an ARCHIVOS row's
// date and time, or the stored copy a history row names.
#include "restore/restore.h"

#include "backup/version_name.h"

namespace restore {
namespace {

// A catalogue path in the form restore hands to the file system.
std::string UsablePath(std::string_view field) {
    return std::string(platform::TrimTrailingBlanks(platform::SourcePath(field)));
}

// RestoreVersion inside an operation already begun, so that a walk over many files keeps one
// set of folder listings.
void CopyBackVersion(platform::FileSystem& files, std::string_view field, platform::DayNumber date,
                     platform::StoredTime time) {
    const std::string source_path = UsablePath(field);
    const std::string version = backup::BuildVersionName(backup::kRestoreFolder, source_path,
                                                         date, platform::UnpackTime(time));
    if (version.empty() || !files.Exists(version)) return;
    // A failed copy leaves the working file as it was and is not reported.
    files.Copy(version, source_path);
}

}  // namespace

void RestoreVersion(platform::FileSystem& files, std::string_view source_path,
                    platform::DayNumber date, platform::StoredTime time) {
    files.BeginOperation();
    CopyBackVersion(files, source_path, date, time);
}

void RestoreAllFiles(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                     const backup::ProgressCallback& progress) {
    catalogue::Archivos& archivos = catalogue.archivos();
    files.BeginOperation();
    backup::Progress told;
    told.files_to_examine = archivos.Records();
    if (!archivos.Set().ok()) return;
    while (!archivos.Eof()) {
        if (!archivos.Next().ok()) return;
        told.copying = archivos.ARC.ARCHIVO.view();
        backup::Report(progress, told);
        CopyBackVersion(files, archivos.ARC.ARCHIVO.view(), archivos.ARC.DATE, archivos.ARC.TIME);
        ++told.files_done;
    }
    told.copying = {};
    backup::Report(progress, told);
}

void RestoreSelectedFile(platform::FileSystem& files, const std::optional<FilesListRow>& row) {
    if (!row) return;
    RestoreVersion(files, row->archivo.view(), row->date, row->time);
}

void RestoreSelectedVersion(platform::FileSystem& files, const HistoryListRow& row) {
    files.BeginOperation();
    files.Copy(UsablePath(row.destino.view()), UsablePath(row.archivo.view()));
}

}  // namespace restore
