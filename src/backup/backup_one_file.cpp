// Storing one version of one watched file: its name, the crash-safe copy, the history row of a
// new name and the update of the watched file's row.
#include <string>

#include "backup/backup.h"
#include "backup/backup_internal.h"
#include "backup/version_owners.h"
#include "platform/text.h"

namespace backup {
namespace internal {

std::string_view FileSystemPath(std::string_view catalogue_path) {
    return platform::TrimTrailingBlanks(catalogue_path);
}

BackupOutcome StoreVersion(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                           std::string_view source_path, const platform::DirectoryEntry& entry,
                           const std::string& name) {
    if (name.empty()) return BackupOutcome::kNoName;

    // A version this file already has a row for keeps that row.
    const bool name_is_new =
        !HasVersionRow(catalogue.historial(), source_path, entry.date, entry.time, name);
    if (!file_system.Copy(FileSystemPath(source_path), name).ok()) {
        return BackupOutcome::kCopyFailed;
    }

    if (name_is_new) {
        catalogue::Historial& historial = catalogue.historial();
        historial.Clear();
        historial.HIS.ARCHIVO = source_path;
        historial.HIS.DESTINO = name;
        historial.HIS.SIZE = entry.size;
        historial.HIS.DATE = entry.date;
        historial.HIS.TIME = platform::PackTime(entry.time);
        // InsertRow shows its own notice; the copy stands either way.
        historial.InsertRow();
    }

    catalogue::Archivos& archivos = catalogue.archivos();
    archivos.ARC.SIZE = entry.size;
    archivos.ARC.DATE = entry.date;
    archivos.ARC.TIME = platform::PackTime(entry.time);
    // A row that cannot be written keeps its old values, so the next pass copies again.
    archivos.Put();
    return BackupOutcome::kCopied;
}

}  // namespace internal

BackupOutcome BackupOneFile(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                            std::string_view source_path, const platform::DirectoryEntry& entry) {
    file_system.BeginOperation();
    VersionOwners owners(catalogue.historial());
    return internal::StoreVersion(catalogue, file_system, source_path, entry,
                                  ChooseVersionName(owners, file_system, source_path, entry));
}

}  // namespace backup
