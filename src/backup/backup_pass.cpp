// The two backup passes: one walk over the watched files in stored order with the change
// test, run with the rules in which the interactive and the unattended pass differ. The
// versions are made in groups (backup/version_group.h) so that they share the disk's flushes;
// each group is announced in the intent journal before it is named.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup/backup_internal.h"
#include "backup/folder_operation.h"
#include "backup/group_hashes.h"
#include "backup/version_group.h"
#include "backup/version_owners.h"
#include "catalogue/settings_row.h"
#include "platform/text.h"

namespace backup {
namespace {

using internal::CatalogueTransaction;
using internal::FailedStep;
using internal::FailureAction;
using internal::GroupedFile;
using internal::OnFailure;
using internal::VersionGroup;

// Where the callers of a walk differ.
struct PassRules {
    bool copy_unchanged;           // "Copia TODO" copies files that did not change as well
    bool prune;                    // a version made is followed by its file's pruning
    bool prune_after_failed_copy;  // the unattended pass prunes a file whose copy failed
    int limit;                     // as stored; the pruning forces it into 1..50
    // When given, the keys (KeyOf) of the only watched files the walk examines.
    const std::set<std::string>* only = nullptr;
};

// A watched file's row as the walk read it (its state at its last copy), and what examining
// its file found.
struct WalkedRow {
    std::int64_t position = 0;
    std::string source_path;
    std::uint32_t size = 0;
    platform::DayNumber date = platform::kNoDate;
    platform::StoredTime time = platform::kEmptyTime;
    bool asked = true;  // not left out by the rules' `only`
    std::optional<platform::DirectoryEntry> entry;
};

// The watched file is as it was at its last copy: same low 32 bits of the size, same date,
// same time to the second.
bool Unchanged(const platform::DirectoryEntry& entry, const WalkedRow& walked) {
    return entry.size == walked.size && entry.date == walked.date &&
           entry.time == platform::UnpackTime(walked.time);
}

void NoteNotStored(PassResult& result, std::string_view path, const platform::Status& why,
                   FileProblem problem) {
    result.not_stored.push_back({std::string(path), why.message(), problem});
}

// Announces the group's versions in the journal, then publishes them and runs the catalogue
// steps of each, file by file in the order of the walk: the history row and the watched file's
// row of each version, then its pruning. Adds to `result` what did not get stored, and
// returns what came of each file published (none when the group was dropped).
std::vector<internal::Stored> RecordGroup(catalogue::Catalogue& catalogue,
                                          FolderOperation& operation, VersionGroup& group,
                                          const PassRules& rules, PassResult& result) {
    std::vector<NamedVersion> named;
    for (const GroupedFile& file : group.files()) {
        named.push_back({file.version_name, file.source_path});
    }
    if (const platform::Status noted = operation.NoteVersions(named); !noted.ok()) {
        // Named without a note, a version a crash left unrecorded would stay so for good: the
        // group is dropped, its temporaries with it.
        for (const GroupedFile& dropped : group.files()) {
            NoteNotStored(result, dropped.source_path, noted, FileProblem::kNotCopied);
        }
        return {};
    }
    internal::GroupHashes hashes;
    hashes.ForgetReplaced(group.files());
    const std::vector<GroupedFile>& files = group.Publish();
    std::vector<internal::Stored> outcomes;
    outcomes.reserve(files.size());
    CatalogueTransaction transaction(catalogue);
    for (const GroupedFile& file : files) {
        // Back to the file's row, as the walk had it (another program may have deleted it
        // since: then the row is not written, as a one-at-a-time pass would find it).
        catalogue.archivos().Reget(file.position);
        internal::Stored& stored = outcomes.emplace_back(
            internal::StoreVersion(catalogue, group.view(), file.source_path, file.entry,
                                   file.version_name, transaction.watched_files_refusal()));
        if (stored.outcome != BackupOutcome::kCopied) {
            if (OnFailure(FailedStep::kCopyVersion) == FailureAction::kStop) break;
            if (!rules.prune_after_failed_copy) continue;
        }
        if (rules.prune) {
            internal::PruneVersionsOf(catalogue, group.view(), file.source_path, rules.limit,
                                      file.version_name);
        }
    }
    // Without the note a crash after the commit would leave the files without rows; they are
    // then harmless, so a note that cannot be written does not stop the pruning.
    const std::vector<std::string> deleted = group.PendingDeletions();
    operation.NoteDeletions(deleted);
    const CatalogueTransaction::Committed committed = transaction.Commit();
    group.Finish(committed.history);
    hashes.Keep(files, outcomes, committed.history ? deleted : std::vector<std::string>{});
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const std::string& path = files[i].source_path;
        internal::Stored& stored = outcomes[i];
        if (stored.outcome == BackupOutcome::kCopied && !committed.history) {
            stored = {BackupOutcome::kNotRecorded, committed.history_failure};
        } else if (stored.outcome == BackupOutcome::kCopied && !committed.watched_files) {
            stored = {BackupOutcome::kNotRecorded, committed.watched_files_failure};
        }
        if (stored.outcome == BackupOutcome::kNotRecorded) operation.KeepJournal();
        if (stored.outcome == BackupOutcome::kNotRecorded) {
            NoteNotStored(result, path, stored.problem, FileProblem::kNotRecorded);
        } else if (stored.outcome == BackupOutcome::kCopyFailed) {
            NoteNotStored(result, path, stored.problem,
                          stored.problem.kind() == platform::StatusKind::kChanged
                              ? FileProblem::kChanged
                              : FileProblem::kNotCopied);
        } else if (stored.problem.kind() == platform::StatusKind::kNotDurable) {
            result.not_durable.push_back(
                {path, stored.problem.message(), FileProblem::kNotDurable});
        }
    }
    return outcomes;
}

// The rows of a walk a page at a time, each page's files examined together
// (FileSystem::ExamineEach).
class WalkedRows {
    // A page is small enough that a file is examined just before its turn comes.
    static constexpr std::size_t kPageRows = 64;

public:
    WalkedRows(catalogue::Archivos& archivos, platform::FileSystem& file_system,
               const PassRules& rules)
        : archivos_(archivos), file_system_(file_system), rules_(rules) {
        // Never moved once made: asked_paths_ holds views into their source paths.
        rows_.reserve(kPageRows);
    }

    // The next row, or null once the walk has ended (ended_early() then tells whether it
    // ended at rows it could not read).
    const WalkedRow* Next() {
        if (next_ == rows_.size() && (ended_ || !ReadPage())) return nullptr;
        return &rows_[next_++];
    }
    const platform::Status& ended_early() const { return ended_early_; }

private:
    bool ReadPage() {
        // The rows' strings keep their room from page to page.
        std::size_t count = 0;
        asked_paths_.clear();
        while (count < kPageRows && !(ended_ = !internal::NextRow(archivos_, &ended_early_))) {
            if (count == rows_.size()) rows_.emplace_back();
            WalkedRow& walked = rows_[count++];
            walked.position = archivos_.Position().value_or(0);
            platform::SourcePathInto(archivos_.ARC.ARCHIVO.view(), walked.source_path);
            walked.size = archivos_.ARC.SIZE;
            walked.date = archivos_.ARC.DATE;
            walked.time = archivos_.ARC.TIME;
            walked.asked = rules_.only == nullptr ||
                           rules_.only->contains(internal::KeyOf(walked.source_path));
            if (walked.asked) {
                asked_paths_.push_back(internal::FileSystemPath(walked.source_path));
            }
        }
        rows_.resize(count);
        next_ = 0;
        // No entry for a path that is missing, a folder, hidden, a system file or cannot be
        // examined: the row keeps its values and the next pass looks again.
        std::vector<platform::PathInfo> examined = file_system_.ExamineEach(asked_paths_);
        std::size_t at = 0;
        for (WalkedRow& walked : rows_) {
            walked.entry = walked.asked ? examined[at++].entry : std::nullopt;
        }
        return count > 0;
    }

    catalogue::Archivos& archivos_;
    platform::FileSystem& file_system_;
    const PassRules& rules_;
    std::vector<WalkedRow> rows_;
    std::size_t next_ = 0;
    std::vector<std::string_view> asked_paths_;  // into rows_' source paths
    bool ended_ = false;                         // no row after those read
    platform::Status ended_early_;
};

// Walks every watched file in stored order and gathers those that need a version into groups,
// each published and recorded before the walk goes on.
PassResult WalkWatchedFiles(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                            FolderOperation& operation, const PassRules& rules,
                            const ProgressCallback& progress) {
    PassResult result;
    operation.FinishLeftBehind(catalogue);
    catalogue::Archivos& archivos = catalogue.archivos();
    Progress told;
    told.files_to_examine = archivos.Records();
    archivos.Set();
    VersionOwners owners(catalogue.historial());
    // A long copy tells of its bytes beside its file's name.
    const platform::CopyProgress copying = TellingBytes(progress, told);
    WalkedRows rows(archivos, file_system, rules);
    bool walking = true;
    while (walking) {
        VersionGroup group(file_system, owners, copying);
        const WalkedRow* walked = nullptr;
        while (!group.full() && (walking = (walked = rows.Next()) != nullptr)) {
            ++told.files_done;
            if (!walked->asked) continue;
            if (!walked->entry || (!rules.copy_unchanged && Unchanged(*walked->entry, *walked))) {
                Report(progress, told);
                continue;
            }
            told.copying = walked->source_path;
            Report(progress, told);
            // A path without a base name gets no version and is not pruned.
            group.Add(walked->position, walked->source_path, *walked->entry);
            told.copying = {};
            told.bytes_copied = told.bytes_to_copy = 0;
        }
        if (!group.empty()) RecordGroup(catalogue, operation, group, rules, result);
    }
    // The files after the rows that could not be read were never examined.
    if (!rows.ended_early().ok()) {
        result.unfinished.push_back(
            {PassStop::Kind::kRowsUnreadable,
             "the watched files after row " + std::to_string(told.files_done) +
                 " could not be read, so they were not examined: " + rows.ended_early().message(),
             rows.ended_early().path(), told.files_done});
    }
    return result;
}

// A pass that must not run: it touches nothing, and says why.
PassResult Refused(const FolderOperation& operation) {
    PassResult result;
    const platform::Status& refusal = operation.refusal();
    result.unfinished.push_back(
        {PassStop::Kind::kRefused, refusal.message(), refusal.path(), 0, operation.lock_holder()});
    return result;
}

}  // namespace

BackupOutcome BackupOneFile(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                            std::string_view source_path, const platform::DirectoryEntry& entry,
                            const ProgressCallback& progress) {
    FolderOperation operation(file_system, OperationKind::kBackupPass, progress,
                              &catalogue.errors());
    if (!operation.refusal().ok()) return BackupOutcome::kCopyFailed;
    operation.FinishLeftBehind(catalogue);
    const std::optional<std::int64_t> position = catalogue.archivos().Position();
    VersionOwners owners(catalogue.historial());
    VersionGroup group(file_system, owners);
    PassResult result;
    group.Add(position.value_or(0), source_path, entry);
    if (group.empty()) return BackupOutcome::kNoName;
    const std::vector<internal::Stored> outcomes = RecordGroup(catalogue, operation, group,
                                                               {.copy_unchanged = true,
                                                                .prune = false,
                                                                .prune_after_failed_copy = false,
                                                                .limit = catalogue::kHighestLimit},
                                                               result);
    return outcomes.empty() ? BackupOutcome::kCopyFailed : outcomes.front().outcome;
}

PassResult RunBackupPass(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                         bool copy_all, const ProgressCallback& progress) {
    FolderOperation operation(file_system, OperationKind::kBackupPass, progress,
                              &catalogue.errors());
    if (!operation.refusal().ok()) return Refused(operation);
    return WalkWatchedFiles(catalogue, file_system, operation,
                            {.copy_unchanged = copy_all,
                             .prune = true,
                             .prune_after_failed_copy = false,
                             .limit = catalogue.config().CON.TOPE},
                            progress);
}

PassResult RunUnattendedBackup(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                               const ProgressCallback& progress) {
    return RunUnattendedBackupOf(catalogue, file_system, std::nullopt, progress);
}

PassResult RunUnattendedBackupOf(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                                 const std::optional<std::vector<std::string>>& source_paths,
                                 const ProgressCallback& progress) {
    FolderOperation operation(file_system, OperationKind::kBackupPass, progress,
                              &catalogue.errors());
    // Before any table is opened: a refused pass creates no catalogue file and no row.
    if (!operation.refusal().ok()) return Refused(operation);
    const catalogue::OpenSet tables{&catalogue.config(), &catalogue.historial(),
                                    &catalogue.archivos()};
    const int limit = catalogue::ReadOrAddSettingsRow(catalogue.config());
    std::set<std::string> keys;
    if (source_paths) {
        for (const std::string& path : *source_paths) keys.insert(internal::KeyOf(path));
    }
    return WalkWatchedFiles(catalogue, file_system, operation,
                            {.copy_unchanged = false,
                             .prune = true,
                             .prune_after_failed_copy = true,
                             .limit = limit,
                             .only = source_paths ? &keys : nullptr},
                            progress);
}

}  // namespace backup
