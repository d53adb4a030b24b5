// The two backup passes: one walk over the watched files in stored order with the change
// test, run with the rules in which the interactive and the unattended pass differ. The
// versions are made in groups (backup/version_group.h) so that they share the disk's flushes.
#include <optional>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/backup_internal.h"
#include "backup/version_group.h"
#include "backup/version_owners.h"
#include "platform/text.h"

namespace backup {
namespace {

using internal::CatalogueTransaction;
using internal::FailedStep;
using internal::FailureAction;
using internal::GroupedFile;
using internal::OnFailure;
using internal::VersionGroup;

// Where the two passes differ.
struct PassRules {
    bool copy_unchanged;           // "Copia TODO" copies files that did not change as well
    bool prune_after_failed_copy;  // the unattended pass prunes a file whose copy failed
    int limit;                     // as stored; the pruning forces it into 1..50
};

// The watched file is as it was at its last copy: same low 32 bits of the size, same date,
// same time to the second.
bool Unchanged(const platform::DirectoryEntry& entry, const catalogue::ArchivosRecord& row) {
    return entry.size == row.SIZE && entry.date == row.DATE &&
           entry.time == platform::UnpackTime(row.TIME);
}

// The catalogue steps of a published group, file by file in the order of the walk: the
// history row and the watched file's row of each version, then its pruning.
void RecordGroup(catalogue::Catalogue& catalogue, VersionGroup& group, const PassRules& rules) {
    const std::vector<GroupedFile>& files = group.Publish();
    CatalogueTransaction transaction(catalogue);
    for (const GroupedFile& file : files) {
        // Back to the file's row, as the walk had it (another program may have deleted it
        // since: then the row is not written, as a one-at-a-time pass would find it).
        catalogue.archivos().Reget(file.position);
        const BackupOutcome outcome =
            internal::StoreVersion(catalogue, group.view(), file.source_path, file.entry,
                                   file.version_name);
        if (outcome == BackupOutcome::kCopyFailed) {
            if (OnFailure(FailedStep::kCopyVersion) == FailureAction::kStop) break;
            if (!rules.prune_after_failed_copy) continue;
        }
        internal::PruneVersionsOf(catalogue, group.view(), file.source_path, rules.limit);
    }
    group.Finish(transaction.Commit());
}

// Walks every watched file in stored order and gathers those that need a version into groups,
// each published and recorded before the walk goes on.
void WalkWatchedFiles(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                      const PassRules& rules, const ProgressCallback& progress) {
    catalogue::Archivos& archivos = catalogue.archivos();
    Progress told;
    told.files_to_examine = archivos.Records();
    archivos.Set();
    VersionOwners owners(catalogue.historial());
    bool walking = true;
    while (walking) {
        VersionGroup group(file_system, owners);
        while (!group.full() && (walking = internal::NextRow(archivos))) {
            ++told.files_done;
            const std::string source_path = platform::SourcePath(archivos.ARC.ARCHIVO.view());
            // No entry for a path that is missing, a folder, hidden, a system file or cannot
            // be examined: the row keeps its values and the next pass looks again.
            const std::optional<platform::DirectoryEntry> entry =
                file_system.Examine(internal::FileSystemPath(source_path)).entry;
            if (!entry || (!rules.copy_unchanged && Unchanged(*entry, archivos.ARC))) {
                Report(progress, told);
                continue;
            }
            told.copying = source_path;
            Report(progress, told);
            told.copying = {};
            // A path without a base name gets no version and is not pruned.
            group.Add(*archivos.Position(), source_path, *entry);
        }
        if (!group.empty()) RecordGroup(catalogue, group, rules);
    }
}

// The limit of the first settings row; a missing row is added with the default limit. A row
// that cannot be read leaves the default in place rather than a limit nobody chose.
int LimitFromSettings(catalogue::Config& config) {
    config.Clear();
    config.CON.TOPE = catalogue::kDefaultLimit;
    if (config.Records() == 0) {
        config.Add();  // without the field check, and whatever its outcome: the pass goes on
        return catalogue::kDefaultLimit;
    }
    config.Set();
    config.Next();
    return config.CON.TOPE;
}

}  // namespace

void RunBackupPass(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                   bool copy_all, const ProgressCallback& progress) {
    file_system.BeginOperation();
    WalkWatchedFiles(catalogue, file_system,
                     {.copy_unchanged = copy_all,
                      .prune_after_failed_copy = false,
                      .limit = catalogue.config().CON.TOPE},
                     progress);
}

void RunUnattendedBackup(catalogue::Catalogue& catalogue, platform::FileSystem& file_system) {
    file_system.BeginOperation();
    const catalogue::OpenSet tables{&catalogue.config(), &catalogue.historial(),
                                    &catalogue.archivos()};
    const int limit = LimitFromSettings(catalogue.config());
    WalkWatchedFiles(catalogue, file_system,
                     {.copy_unchanged = false, .prune_after_failed_copy = true, .limit = limit},
                     {});
}

}  // namespace backup
