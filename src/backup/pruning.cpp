// Pruning: the oldest versions of a watched file beyond the version limit lose their history
// rows and their copies, oldest source modification first, except the version that holds the
// watched file's recorded state (and, in a pass, the one just named for the state the file
// holds now); only a version's copy is ever deleted.
#include <algorithm>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/backup_internal.h"
#include "backup/folder_operation.h"
#include "backup/group_hashes.h"
#include "backup/version_name.h"
#include "backup/version_owners.h"
#include "platform/text.h"

namespace backup {
namespace internal {
namespace {

// Starts a scan of HISTORIAL in key order at the oldest row of `source_path`: the lowest date
// and time sort before every real one.
void PositionAtOldest(catalogue::Historial& historial, std::string_view source_path) {
    historial.Clear(catalogue::ClearMode::kLowest);
    historial.HIS.ARCHIVO = source_path;
    historial.Set(catalogue::Historial::INDARCHIVO);
}

// Reads the next row of the scan when it is one of the versions of the file whose key is
// `key`. The key's order brings them together, whatever the letter case of their paths.
bool NextVersionOf(catalogue::Historial& historial, const std::string& key) {
    return NextRow(historial) && KeyOf(historial.HIS.ARCHIVO.view()) == key;
}

// The version that holds the state ARCHIVOS records for `source_path` (folded), which pruning
// keeps: the copy a restore of the file takes. Empty when the file is not watched (any more)
// or its state has no history row.
std::string RecordedStateVersion(catalogue::Catalogue& catalogue, std::string_view source_path) {
    catalogue::Archivos& archivos = catalogue.archivos();
    archivos.Clear();
    archivos.ARC.ARCHIVO = source_path;
    if (!archivos.Get(catalogue::Archivos::INDICE).ok()) return {};
    const std::optional<std::string> destino =
        RecordedVersion(catalogue.historial(), source_path, archivos.ARC.DATE,
                        platform::UnpackTime(archivos.ARC.TIME), archivos.ARC.SIZE);
    return destino ? FoldedVersion(*destino) : std::string();
}

}  // namespace

std::string_view VersionFile(std::string_view destino) {
    const std::string_view file = FileInBackupFolder(destino);
    if (file.empty() || !ParseVersionName(file.substr(std::string_view(kBackupFolder).size()))) {
        return {};
    }
    return file;
}

int UsableLimit(int stored) {
    return std::clamp<int>(stored, catalogue::kLowestLimit, catalogue::kHighestLimit);
}

std::vector<std::string> PruneVersionsOf(catalogue::Catalogue& catalogue,
                                         platform::FileSystem& file_system,
                                         std::string_view source_path, int limit,
                                         std::string_view just_stored) {
    limit = UsableLimit(limit);
    std::vector<std::string> pruned;
    catalogue::Historial& historial = catalogue.historial();
    const std::string key = KeyOf(source_path);

    int count = 0;
    PositionAtOldest(historial, source_path);
    while (NextVersionOf(historial, key)) ++count;
    if (count <= limit) return pruned;

    const std::string kept = RecordedStateVersion(catalogue, source_path);
    const std::string kept_too = FoldedVersion(just_stored);
    // When another running copy of the program changed the history since the count, the walk
    // may end before the count comes down to the limit: what it finds is all it prunes.
    PositionAtOldest(historial, source_path);
    while (count > limit && NextVersionOf(historial, key)) {
        const std::string destino = historial.HIS.DESTINO.str();
        // The copy just made may be older than every stored one (an older file copied over the
        // watched one): it is the file's only backup of what it holds now.
        const std::string folded = FoldedVersion(destino);
        if (!folded.empty() && (folded == kept || folded == kept_too)) continue;
        // The row goes first, so that a history that cannot be written keeps row and copy.
        if (!historial.Delete().ok() &&
            OnFailure(FailedStep::kDeleteHistoryRow) == FailureAction::kStop) {
            return pruned;
        }
        --count;
        pruned.push_back(destino);
        // A copy already gone, locked or read-only stays as it is, no longer in the history.
        const std::string_view file = VersionFile(destino);
        if (!file.empty() && !file_system.Delete(file).ok() &&
            OnFailure(FailedStep::kDeleteVersionFile) == FailureAction::kStop) {
            return pruned;
        }
    }
    return pruned;
}

}  // namespace internal

platform::Status PruneVersions(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                               std::string_view source_path, int limit,
                               const ProgressCallback& progress) {
    FolderOperation operation(file_system, OperationKind::kPruning, progress);
    if (!operation.refusal().ok()) return operation.refusal();
    operation.SweepLeftBehind(catalogue);
    internal::ForgetHashes(internal::PruneVersionsOf(catalogue, file_system, source_path, limit));
    return platform::Status::Ok();
}

platform::Status PruneAllVersions(catalogue::Catalogue& catalogue,
                                  platform::FileSystem& file_system,
                                  const ProgressCallback& progress) {
    FolderOperation operation(file_system, OperationKind::kPruning, progress);
    if (!operation.refusal().ok()) return operation.refusal();
    operation.SweepLeftBehind(catalogue);
    catalogue::Archivos& archivos = catalogue.archivos();
    const int limit = catalogue.config().CON.TOPE;
    Progress told;
    told.files_to_examine = archivos.Records();
    archivos.Set();
    std::vector<std::string> pruned;
    while (internal::NextRow(archivos)) {
        std::vector<std::string> of_file = internal::PruneVersionsOf(
            catalogue, file_system, platform::SourcePath(archivos.ARC.ARCHIVO.view()), limit);
        pruned.insert(pruned.end(), of_file.begin(), of_file.end());
        ++told.files_done;
        Report(progress, told);
    }
    internal::ForgetHashes(pruned);
    return platform::Status::Ok();
}

}  // namespace backup
