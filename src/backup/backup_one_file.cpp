// Storing one version of one watched file: the crash-safe copy under its chosen name, the
// history row of a version this file has none for, and the update of the watched file's row
// once the version is recorded.
#include <string>

#include "backup/backup.h"
#include "backup/backup_internal.h"
#include "backup/version_owners.h"
#include "platform/text.h"

namespace backup {
namespace internal {

bool AddHistoryRow(catalogue::Historial& historial, std::string_view source_path,
                   std::string_view name, const platform::DirectoryEntry& entry) {
    historial.Clear();
    historial.HIS.ARCHIVO = source_path;
    historial.HIS.DESTINO = name;
    historial.HIS.SIZE = entry.size;
    historial.HIS.DATE = entry.date;
    historial.HIS.TIME = platform::PackTime(entry.time);
    // InsertRow shows its own notice.
    return historial.InsertRow() == 0;
}

std::string_view FileSystemPath(std::string_view catalogue_path) {
    return platform::TrimTrailingBlanks(catalogue_path);
}

Stored StoreVersion(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                    std::string_view source_path, const platform::DirectoryEntry& entry,
                    const std::string& name, const platform::Status& watched_row_refusal) {
    if (name.empty()) return {BackupOutcome::kNoName, platform::Status::Ok()};

    // A version this file already has a row for keeps that row.
    catalogue::Historial& historial = catalogue.historial();
    const bool recorded = HasVersionRow(historial, source_path, entry.date, entry.time, name);
    platform::Status copied = file_system.Copy(FileSystemPath(source_path), name);
    // A version in place whose folder could not be flushed is recorded all the same: its bytes
    // are flushed, only the name's durability is in doubt, and without a row nobody finds it.
    if (!copied.ok() && copied.kind() != platform::StatusKind::kNotDurable) {
        return {BackupOutcome::kCopyFailed, std::move(copied)};
    }

    if (!recorded && !AddHistoryRow(historial, source_path, name, entry)) {
        return {BackupOutcome::kNotRecorded,
                platform::Status::IoError(
                    "copied to " + name +
                        ", but its history row could not be written: " + historial.ErrorText(),
                    name)};
    }

    // A row that cannot be written keeps its old values, so the next pass copies again onto
    // the same name, which has its history row by then; until then the file is not recorded.
    const auto not_recorded = [&](const platform::Status& why) {
        return Stored{BackupOutcome::kNotRecorded,
                      platform::Status::IoError("copied to " + name +
                                                    " with its history row, but its watched "
                                                    "file's row could not be written: " +
                                                    why.message(),
                                                why.path())};
    };
    if (!watched_row_refusal.ok()) return not_recorded(watched_row_refusal);
    catalogue::Archivos& archivos = catalogue.archivos();
    archivos.ARC.SIZE = entry.size;
    archivos.ARC.DATE = entry.date;
    archivos.ARC.TIME = platform::PackTime(entry.time);
    // A row that another program deleted meanwhile is a file no longer watched: nothing to
    // record.
    if (const platform::Status put = archivos.Put();
        !put.ok() && put.kind() != platform::StatusKind::kNotFound) {
        return not_recorded(put);
    }
    return {BackupOutcome::kCopied, std::move(copied)};
}

}  // namespace internal
}  // namespace backup
