// An operation's hold on the backup folder: its lock, its intent journal, and the finishing of
// what an operation that died left there.
#include "backup/folder_operation.h"

#include <algorithm>
#include <map>
#include <utility>

#include "backup/backup_internal.h"
#include "backup/version_name.h"
#include "backup/version_owners.h"
#include "platform/path.h"
#include "platform/text.h"

namespace backup {
namespace {

constexpr char kTemporaries[] = "temporaries";
constexpr char kVersions[] = "versions";
constexpr char kDeletions[] = "deletions";

// What the lock file says the holder does.
const char* Doing(OperationKind kind) {
    switch (kind) {
        case OperationKind::kBackupPass: return "backup pass";
        case OperationKind::kPruning: return "pruning";
        case OperationKind::kRestore: return "restore";
    }
    return "operation";
}

// Takes the lock, telling `progress` of each try while another holds it; its StopWaiting ends
// the wait.
std::unique_ptr<platform::OperationLock> TakeLock(OperationKind kind,
                                                  const ProgressCallback& progress) {
    return platform::OperationLock::Take(kBackupFolder, Doing(kind),
                                         [&progress](const std::string& holder) {
                                             bool stop = false;
                                             Progress waiting;
                                             waiting.waiting_for_lock = true;
                                             waiting.lock_holder = holder;
                                             waiting.stop_waiting = &stop;
                                             Report(progress, waiting);
                                             return !stop;
                                         });
}

std::optional<platform::NoticesHeld> HeldNotices(platform::ErrorManager* errors) {
    if (errors == nullptr) return std::nullopt;
    return std::optional<platform::NoticesHeld>(std::in_place, *errors);
}

// What the journal last said of a name, and whose version it was to be.
struct LastWord {
    bool deleted = false;
    std::string source_path;
};

// Gives a version named by a journal its history row when it is there without one; false when
// the row could not be written.
bool RecordLeftVersion(catalogue::Historial& historial, platform::FileSystem& file_system,
                       std::string_view version_name, std::string_view source_path) {
    // A name that is not a version of the backup folder is nothing a pass of ours wrote.
    if (internal::VersionFile(version_name).empty()) return true;
    const std::optional<platform::DirectoryEntry> entry = file_system.Examine(version_name).entry;
    if (!entry || HasVersionRow(historial, source_path, entry->date, entry->time, version_name)) {
        return true;
    }
    historial.Clear();
    historial.HIS.ARCHIVO = source_path;
    historial.HIS.DESTINO = version_name;
    historial.HIS.SIZE = entry->size;
    historial.HIS.DATE = entry->date;
    historial.HIS.TIME = platform::PackTime(entry->time);
    return historial.Add().ok();
}

// Deletes a version a dead pruning let go of, unless a history row names it after all (the
// history could not let go of it); false when the history could not be read to say so.
bool DeleteLeftVersion(VersionOwners& owners, platform::FileSystem& file_system,
                       std::string_view version_name) {
    if (internal::VersionFile(version_name).empty()) return true;
    const VersionOwners::Owner owner = owners.OwnerOf(version_name, "");
    if (!owners.read_whole()) return false;
    if (owner == VersionOwners::Owner::kNobody) file_system.Delete(version_name);
    return true;
}

}  // namespace

platform::IntentJournal::Record FieldsOf(const JournalRecord& record) {
    platform::IntentJournal::Record fields;
    if (const auto* temporaries = std::get_if<TemporariesRecord>(&record)) {
        fields = {kTemporaries, temporaries->prefix, temporaries->native_folder};
    } else if (const auto* versions = std::get_if<VersionsRecord>(&record)) {
        fields.emplace_back(kVersions);
        for (const NamedVersion& version : versions->versions) {
            fields.push_back(version.name);
            fields.push_back(version.source_path);
        }
    } else {
        fields.emplace_back(kDeletions);
        const auto& names = std::get<DeletionsRecord>(record).names;
        fields.insert(fields.end(), names.begin(), names.end());
    }
    return fields;
}

std::optional<JournalRecord> RecordOf(const platform::IntentJournal::Record& fields,
                                      const std::string& backup_folder) {
    if (fields.empty()) return std::nullopt;
    const std::string& kind = fields[0];
    if (kind == kTemporaries && fields.size() == 2) {
        return TemporariesRecord{fields[1], backup_folder};
    }
    if (kind == kTemporaries && fields.size() == 3) return TemporariesRecord{fields[1], fields[2]};
    if (kind == kVersions && fields.size() % 2 == 1) {
        VersionsRecord versions;
        for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
            versions.versions.push_back({fields[i], fields[i + 1]});
        }
        return versions;
    }
    if (kind == kDeletions) return DeletionsRecord{{fields.begin() + 1, fields.end()}};
    return std::nullopt;
}

FolderOperation::FolderOperation(platform::FileSystem& file_system, OperationKind kind,
                                 const ProgressCallback& progress, platform::ErrorManager* errors)
    : notices_(HeldNotices(errors)),
      file_system_(file_system),
      lock_(TakeLock(kind, progress)),
      journal_(kBackupFolder),
      // The lock file's name is there, so that this reads no listing of the folder.
      backup_folder_(file_system.TemporaryFolderOf(std::string(kBackupFolder) + ".arcavex.lock",
                                                   platform::LinkAtTarget::kReplace)) {
    // A new version's name is asked of the backup folder spelling by spelling, never by reading
    // its every name.
    file_system.ProbeNamesIn(kBackupFolder);
    file_system.BeginOperation();
    for (const platform::IntentJournal::Record& fields : journal_.LeftBehind()) {
        if (std::optional<JournalRecord> record = RecordOf(fields, backup_folder_)) {
            left_behind_.push_back(std::move(*record));
        }
    }
    // Until it is swept the journal stays; without the lock it may be a live operation's, so
    // it is left alone, and kept.
    keep_journal_ = !left_behind_.empty();
    if (!held()) {
        left_behind_.clear();
        return;
    }
    file_system.SetTemporaryNotice(
        [this](const std::string& native_folder) { return NoteTemporariesIn(native_folder); });
}

FolderOperation::~FolderOperation() {
    if (held()) file_system_.SetTemporaryNotice({});
    if (noted_anything_ && !keep_journal_) journal_.Remove();
}

bool FolderOperation::held() const { return lock_->held(); }

const platform::Status& FolderOperation::refusal() const { return lock_->refusal(); }

std::vector<std::string> FolderOperation::FoldersOfCatalogue(catalogue::Catalogue& catalogue) {
    std::vector<std::string> files;
    std::vector<std::string> history_files;
    catalogue.archivos().LeadingKeyValues(catalogue::Archivos::INDICE, files);
    catalogue.historial().LeadingKeyValues(catalogue::Historial::INDARCHIVO, history_files);
    files.insert(files.end(), history_files.begin(), history_files.end());
    std::vector<std::string> folders{platform::NativeFolderKey(backup_folder_)};
    for (const std::string& file : files) {
        for (const platform::LinkAtTarget links :
             {platform::LinkAtTarget::kReplace, platform::LinkAtTarget::kFollow}) {
            folders.push_back(
                platform::NativeFolderKey(file_system_.TemporaryFolderOf(file, links)));
        }
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

void FolderOperation::SweepLeftBehind(catalogue::Catalogue& catalogue) {
    if (swept_) return;
    swept_ = true;
    // An operation that finds no journal (or holds no lock) spends nothing here.
    if (left_behind_.empty()) return;
    std::optional<std::vector<std::string>> folders;  // read at the first record elsewhere
    std::vector<JournalRecord> still_to_do;
    bool swept_any = false;
    for (JournalRecord& record : left_behind_) {
        const auto* temporaries = std::get_if<TemporariesRecord>(&record);
        if (temporaries == nullptr) {
            still_to_do.push_back(std::move(record));
            continue;
        }
        const std::string& folder = temporaries->native_folder;
        const std::string key = platform::NativeFolderKey(folder);
        if (key != platform::NativeFolderKey(backup_folder_)) {
            if (!folders) folders = FoldersOfCatalogue(catalogue);
            // A folder no operation of this catalogue writes into is nobody's business here.
            if (!std::binary_search(folders->begin(), folders->end(), key)) continue;
        }
        platform::RemoveCopyTemporaries(folder, temporaries->prefix);
        swept_any = true;
    }
    left_behind_ = std::move(still_to_do);
    // Only versions and deletions may be left to do, by the engine's next pass if not this one.
    keep_journal_ = !left_behind_.empty();
    if (!keep_journal_) journal_.Remove();
    // The sweep removed files behind the listings' back.
    if (swept_any) file_system_.BeginOperation();
}

void FolderOperation::FinishLeftBehind(catalogue::Catalogue& catalogue) {
    SweepLeftBehind(catalogue);
    if (left_behind_.empty()) return;
    std::map<std::string, LastWord> last_words;  // by the name as noted
    for (const JournalRecord& record : left_behind_) {
        if (const auto* versions = std::get_if<VersionsRecord>(&record)) {
            for (const NamedVersion& version : versions->versions) {
                last_words[version.name] = {false, version.source_path};
            }
        } else if (const auto* deletions = std::get_if<DeletionsRecord>(&record)) {
            for (const std::string& name : deletions->names) last_words[name] = {true, {}};
        }
    }
    bool finished = true;
    VersionOwners owners(catalogue.historial());
    for (const auto& [name, word] : last_words) {
        if (word.deleted) {
            finished = DeleteLeftVersion(owners, file_system_, name) && finished;
        } else {
            finished =
                RecordLeftVersion(catalogue.historial(), file_system_, name, word.source_path) &&
                finished;
        }
    }
    left_behind_.clear();
    // Rows that could not be written now are tried again by the next operation: the journal
    // keeps them, and this operation's records go after them.
    if (finished) {
        journal_.Remove();
        keep_journal_ = false;
    }
    file_system_.BeginOperation();
}

platform::Status FolderOperation::NoteTemporariesIn(const std::string& native_folder) {
    if (std::find(noted_folders_.begin(), noted_folders_.end(), native_folder) !=
        noted_folders_.end()) {
        return platform::Status::Ok();
    }
    // A failure means no temporary may be made there: a crash would leave it for good.
    platform::Status noted =
        Note(TemporariesRecord{platform::CopyTemporaryPrefix(), native_folder});
    if (noted.ok()) noted_folders_.push_back(native_folder);
    return noted;
}

platform::Status FolderOperation::NoteVersions(const std::vector<NamedVersion>& versions) {
    return Note(VersionsRecord{versions});
}

platform::Status FolderOperation::NoteDeletions(const std::vector<std::string>& names) {
    if (names.empty()) return platform::Status::Ok();
    return Note(DeletionsRecord{names});
}

platform::Status FolderOperation::Note(const JournalRecord& record) {
    platform::Status noted = journal_.Append(FieldsOf(record));
    noted_anything_ = noted_anything_ || noted.ok();
    return noted;
}

}  // namespace backup
