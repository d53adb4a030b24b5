// An operation's hold on the backup folder: its lock, its intent journal, and the finishing of
// what an operation that died left there.
#include "backup/backup_operation.h"

#include <algorithm>
#include <map>

#include "backup/backup_internal.h"
#include "backup/version_name.h"
#include "backup/version_owners.h"
#include "platform/text.h"

namespace backup {
namespace internal {

constexpr char kTemporaries[] = "temporaries";
constexpr char kVersions[] = "versions";
constexpr char kDeletions[] = "deletions";

namespace {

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
    : file_system_(file_system),
      lock_(platform::OperationLock::Take(kBackupFolder,
                                          [&progress] {
                                              Progress waiting;
                                              waiting.waiting_for_lock = true;
                                              Report(progress, waiting);
                                          })),
      journal_(kBackupFolder) {
    file_system.BeginOperation();
    // Without the lock the journal may be a live operation's: it is left alone.
    if (!held()) return;
    SweepLeftBehind();
    file_system.SetTemporaryNotice(
        [this](const std::string& native_folder) { return NoteTemporariesIn(native_folder); });
}

OperationHold::~OperationHold() {
    if (held()) file_system_.SetTemporaryNotice({});
    if (noted_anything_ && !keep_journal_) journal_.Remove();
}

bool OperationHold::held() const { return lock_->held(); }

const platform::Status& OperationHold::refusal() const { return lock_->refusal(); }

void OperationHold::SweepLeftBehind() {
    const std::vector<platform::IntentJournal::Record> records = journal_.LeftBehind();
    if (records.empty()) return;
    for (const platform::IntentJournal::Record& record : records) {
        if (record.empty() || record[0] != internal::kTemporaries) {
            left_behind_.push_back(record);
        } else if (record.size() == 2) {
            platform::RemoveTemporaries(kBackupFolder, record[1]);
        } else if (record.size() == 3) {
            platform::RemoveTemporariesInNativeFolder(record[2], record[1]);
        }
    }
    // Only versions and deletions are left to do, by the engine's next pass if not this one.
    if (left_behind_.empty()) {
        journal_.Remove();
    } else {
        keep_journal_ = true;
    }
    // The sweep removed files behind the listings' back.
    file_system_.BeginOperation();
}

platform::Status OperationHold::NoteTemporariesIn(const std::string& native_folder) {
    if (std::find(noted_folders_.begin(), noted_folders_.end(), native_folder) !=
        noted_folders_.end()) {
        return platform::Status::Ok();
    }
    // A failure means no temporary may be made there: a crash would leave it for good.
    platform::Status noted =
        Note({internal::kTemporaries, platform::CopyTemporaryPrefix(), native_folder});
    if (noted.ok()) noted_folders_.push_back(native_folder);
    return noted;
}

platform::Status OperationHold::Note(const platform::IntentJournal::Record& record) {
    platform::Status noted = journal_.Append(record);
    noted_anything_ = noted_anything_ || noted.ok();
    return noted;
}

namespace internal {

Operation::Operation(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                     const ProgressCallback& progress)
    : notices_(catalogue.errors()), hold_(file_system, progress) {}

void Operation::FinishLeftBehind(catalogue::Catalogue& catalogue,
                                 platform::FileSystem& file_system) {
    if (!hold_.held() || hold_.left_behind_.empty()) return;
    std::map<std::string, LastWord> last_words;  // by the name as noted
    for (const platform::IntentJournal::Record& record : hold_.left_behind_) {
        if (!record.empty() && record[0] == kVersions) {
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
            finished =
                RecordLeftVersion(catalogue.historial(), file_system, name, word.source_path) &&
                finished;
        }
    }
    hold_.left_behind_.clear();
    // Rows that could not be written now are tried again by the next operation: the journal
    // keeps them, and this operation's records go after them.
    if (finished) {
        hold_.journal_.Remove();
        hold_.keep_journal_ = false;
    }
    file_system.BeginOperation();
}

platform::Status Operation::NoteVersions(const std::vector<GroupedFile>& files) {
    platform::IntentJournal::Record record{kVersions};
    for (const GroupedFile& file : files) {
        record.push_back(file.version_name);
        record.push_back(file.source_path);
    }
    return hold_.Note(record);
}

platform::Status Operation::NoteDeletions(const std::vector<std::string>& names) {
    if (names.empty()) return platform::Status::Ok();
    platform::IntentJournal::Record record{kDeletions};
    record.insert(record.end(), names.begin(), names.end());
    return hold_.Note(record);
}

}  // namespace internal
}  // namespace backup
