// An operation's hold on the backup folder: its lock, its intent journal, and the finishing of
// what an operation that died left there.
#include "backup/backup_operation.h"

#include <map>

#include "backup/backup_internal.h"
#include "backup/version_name.h"
#include "backup/version_owners.h"
#include "platform/text.h"

namespace backup {
namespace internal {
namespace {

constexpr char kTemporaries[] = "temporaries";
constexpr char kVersions[] = "versions";
constexpr char kDeletions[] = "deletions";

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
    if (VersionFile(version_name).empty()) return true;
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
// history could not let go of it).
void DeleteLeftVersion(VersionOwners& owners, platform::FileSystem& file_system,
                       std::string_view version_name) {
    if (VersionFile(version_name).empty()) return;
    if (owners.OwnerOf(version_name, "") != VersionOwners::Owner::kNobody) return;
    file_system.Delete(version_name);
}

}  // namespace

}  // namespace internal

OperationHold::OperationHold(platform::FileSystem& file_system, const ProgressCallback& progress)
    : lock_(platform::OperationLock::Take(kBackupFolder, [&progress] {
          Progress waiting;
          waiting.waiting_for_lock = true;
          Report(progress, waiting);
      })) {
    file_system.BeginOperation();
}

OperationHold::~OperationHold() = default;

bool OperationHold::held() const { return lock_->held(); }

const platform::Status& OperationHold::refusal() const { return lock_->refusal(); }

namespace internal {

Operation::Operation(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                     const ProgressCallback& progress)
    : notices_(catalogue.errors()), hold_(file_system, progress), journal_(kBackupFolder) {}

Operation::~Operation() {
    if (noted_anything_ && !keep_journal_) journal_.Remove();
}

void Operation::FinishLeftBehind(catalogue::Catalogue& catalogue,
                                 platform::FileSystem& file_system) {
    if (!hold_.held()) return;
    const std::vector<platform::IntentJournal::Record> records = journal_.LeftBehind();
    if (records.empty()) return;
    std::map<std::string, LastWord> last_words;  // by the name as noted
    for (const platform::IntentJournal::Record& record : records) {
        if (record.size() == 2 && record[0] == kTemporaries) {
            platform::RemoveTemporaries(kBackupFolder, record[1]);
        } else if (!record.empty() && record[0] == kVersions) {
            for (std::size_t i = 1; i + 1 < record.size(); i += 2) {
                last_words[record[i]] = {false, record[i + 1]};
            }
        } else if (!record.empty() && record[0] == kDeletions) {
            for (std::size_t i = 1; i < record.size(); ++i) last_words[record[i]] = {true, {}};
        }
    }
    bool finished = true;
    VersionOwners owners(catalogue.historial());
    for (const auto& [name, word] : last_words) {
        if (word.deleted) {
            DeleteLeftVersion(owners, file_system, name);
        } else {
            finished = RecordLeftVersion(catalogue.historial(), file_system, name,
                                         word.source_path) && finished;
        }
    }
    // Rows that could not be written now are tried again by the next operation: the journal
    // keeps them, and this operation's records go after them.
    if (finished) {
        journal_.Remove();
    } else {
        keep_journal_ = true;
    }
    // The sweep removed files behind the listings' back.
    file_system.BeginOperation();
}

platform::Status Operation::NoteTemporaries() {
    if (!temporaries_noted_.ok()) {
        temporaries_noted_ = journal_.Append({kTemporaries, platform::TemporaryNamePrefix()});
        noted_anything_ = noted_anything_ || temporaries_noted_.ok();
    }
    return temporaries_noted_;
}

platform::Status Operation::NoteVersions(const std::vector<GroupedFile>& files) {
    platform::IntentJournal::Record record{kVersions};
    for (const GroupedFile& file : files) {
        record.push_back(file.version_name);
        record.push_back(file.source_path);
    }
    platform::Status noted = journal_.Append(record);
    noted_anything_ = noted_anything_ || noted.ok();
    return noted;
}

platform::Status Operation::NoteDeletions(const std::vector<std::string>& names) {
    if (names.empty()) return platform::Status::Ok();
    platform::IntentJournal::Record record{kDeletions};
    record.insert(record.end(), names.begin(), names.end());
    platform::Status noted = journal_.Append(record);
    noted_anything_ = noted_anything_ || noted.ok();
    return noted;
}

}  // namespace internal
}  // namespace backup
