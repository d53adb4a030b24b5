// One operation on the backup folder (a backup pass, BackupOneFile, a pruning, a restore), from
// the moment it holds the folder's lock to its end: what it notes before it acts, what a crash
// leaves behind, and who cleans that up.
//
// Two files of the folder belong to the operations, both hidden (their names start with "."),
// neither ever followed through a link (platform/operation_lock.h):
//   .arcavex.lock      locked for the whole operation, so that no two operations on the folder
//                      interleave, in this program or another; the system drops the lock with
//                      its holder. Once held it names the holder ("arcavex (process 4242 on
//                      PC-ANA, since 2026-12-21 10:34:05): backup pass"), which a waiting
//                      operation tells its caller (Progress::lock_holder).
//   .arcavex.journal   the intent journal: each record is flushed to disk before what it
//                      announces begins, and the journal is removed when everything announced
//                      is done, so a journal found by the next holder of the lock was left by
//                      an operation that died (or could not write its history).
//
// Record          written                                 the next holder of the lock
// Temporaries     before the operation's first temporary  removes the copy temporaries of that
//                 in a folder (once per folder)           prefix there, when the folder is the
//                                                         backup folder or one a file of the
//                                                         catalogue lies in (or its link's)
// Versions        before a group's versions are named     gives each version there without a
//                                                         history row of its file its row
// Deletions       before the history lets go of the       deletes each such version that no
//                 versions a pruning deletes              history row names
//
// What a crash leaves, and who cleans it:
//   - temporaries (".arcavex-<pid>-copy<8 hex>-<16 hex>.tmp") beside versions and working files:
//     every operation that holds the lock, a restore too (SweepLeftBehind);
//   - versions named but not recorded, versions let go of but not deleted: the next pass or
//     BackupOneFile, which hold HISTORIAL (FinishLeftBehind); until then the journal stays,
//     with later operations' records after it;
//   - never a torn file under a version's name (platform::CopyBatch), and never a history row
//     naming a version that is not on disk (the rows commit after the renames).
// Of several records naming one version, the last counts. A record torn by the crash is left
// out: what it announced had not begun.
//
// Without the lock (a file system that keeps no locks, or a folder nobody can write) the
// operation leaves every record it finds alone, as they may be a live operation's; it still
// notes its own, and removes the journal at its end only when it found none there.
// Single-threaded; no call throws.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backup/progress.h"
#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "platform/operation_lock.h"

namespace backup {

// What an operation does, as the lock file tells whoever waits for it.
enum class OperationKind { kBackupPass, kPruning, kRestore, kCheck };

// The journal's records.
struct TemporariesRecord {
    std::string prefix;         // the copies' platform::CopyTemporaryPrefix()
    std::string native_folder;  // where they make temporaries (FileSystem::TemporaryNotice)
    friend bool operator==(const TemporariesRecord&, const TemporariesRecord&) = default;
};
struct NamedVersion {
    std::string name;         // the version name (HIS:DESTINO)
    std::string source_path;  // the watched file it is a version of (HIS:ARCHIVO)
    friend bool operator==(const NamedVersion&, const NamedVersion&) = default;
};
struct VersionsRecord {
    std::vector<NamedVersion> versions;
    friend bool operator==(const VersionsRecord&, const VersionsRecord&) = default;
};
struct DeletionsRecord {
    std::vector<std::string> names;
    friend bool operator==(const DeletionsRecord&, const DeletionsRecord&) = default;
};
using JournalRecord = std::variant<TemporariesRecord, VersionsRecord, DeletionsRecord>;

// A record as the journal stores it (a kind, then its fields), and back; nullopt for fields
// that are no record of ours. "temporaries" PREFIX without a folder, as earlier journals have
// it, is of the backup folder (`backup_folder`, native).
platform::IntentJournal::Record FieldsOf(const JournalRecord& record);
std::optional<JournalRecord> RecordOf(const platform::IntentJournal::Record& fields,
                                      const std::string& backup_folder);

class FolderOperation {
public:
    // Waits for the backup folder's lock: `progress` hears of the wait at every try, with the
    // holder's words, and may stop it (Progress::StopWaiting), when the operation must not
    // run (refusal()). Once held, the file system's operation is begun, so that its listings
    // show what the last holder left, and every copy notes the folder of its temporary before
    // it makes one there. With `errors`, the catalogue's notices are held until the lock is
    // released: a message window that waits for a person never keeps another program waiting.
    FolderOperation(platform::FileSystem& file_system, OperationKind kind,
                    const ProgressCallback& progress, platform::ErrorManager* errors = nullptr);
    ~FolderOperation();
    FolderOperation(const FolderOperation&) = delete;
    FolderOperation& operator=(const FolderOperation&) = delete;

    // False where no lock could be had (see platform::OperationLock::Take).
    bool held() const;
    // Ok, or why the operation must not run at all: another program may be writing the folder
    // and cannot be kept out, or the wait for the lock was stopped (its holder named).
    const platform::Status& refusal() const;
    // Who held the lock when the wait for it was stopped; empty otherwise.
    const std::string& lock_holder() const { return lock_->holder(); }

    // Removes the temporaries the journal names in the backup folder and in the folders the
    // catalogue's watched files and history rows lie in or lead to by a link (ARCHIVOS and
    // HISTORIAL must be open); records naming any other folder are dropped. Without the lock it
    // finds nothing to do. Once per operation.
    void SweepLeftBehind(catalogue::Catalogue& catalogue);

    // SweepLeftBehind, then records each version the journal names that is there without a
    // history row of its file and deletes the versions a dead pruning let go of; a row that
    // cannot be written now keeps the journal for the next operation. HISTORIAL and ARCHIVOS
    // must be open.
    void FinishLeftBehind(catalogue::Catalogue& catalogue);

    // Notes that `versions` are about to be named.
    platform::Status NoteVersions(const std::vector<NamedVersion>& versions);

    // Notes that the version files `names` are about to lose their history rows and be deleted.
    platform::Status NoteDeletions(const std::vector<std::string>& names);

    // A version noted may lack its history row: the journal stays for the next operation.
    void KeepJournal() { keep_journal_ = true; }

private:
    platform::Status Note(const JournalRecord& record);
    platform::Status NoteTemporariesIn(const std::string& native_folder);
    // The native folders a temporary of this catalogue's operations can lie in, sorted, as
    // platform::NativeFolderKey spells them.
    std::vector<std::string> FoldersOfCatalogue(catalogue::Catalogue& catalogue);

    std::optional<platform::NoticesHeld> notices_;  // released after the lock, made before it
    platform::FileSystem& file_system_;
    std::unique_ptr<platform::OperationLock> lock_;
    platform::IntentJournal journal_;
    std::string backup_folder_;               // native
    std::vector<JournalRecord> left_behind_;  // read when the lock was taken
    bool swept_ = false;
    std::vector<std::string> noted_folders_;  // native folders of temporaries noted
    bool noted_anything_ = false;
    bool keep_journal_ = false;
};

}  // namespace backup
