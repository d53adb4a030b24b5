// A restore's hold on the backup folder, and the version it stores of a working file's state
// before writing over it.
#include "backup/restore_hold.h"

#include "backup/backup_internal.h"
#include "backup/group_hashes.h"

namespace backup {

RestoreHold::RestoreHold(catalogue::Catalogue& catalogue, platform::FileSystem& file_system,
                         const ProgressCallback& progress)
    : catalogue_(catalogue),
      file_system_(file_system),
      operation_(file_system, OperationKind::kRestore, progress, &catalogue.errors()),
      owners_(catalogue.historial()) {
    if (refusal().ok()) operation_.FinishLeftBehind(catalogue);
}

RestoreHold::~RestoreHold() = default;

const platform::Status& RestoreHold::refusal() const { return operation_.refusal(); }

platform::Result<std::string> RestoreHold::KeepState(std::string_view source_path,
                                                     const platform::DirectoryEntry& entry) {
    std::string name = ChooseVersionName(owners_, file_system_, source_path, entry);
    if (name.empty()) {
        return platform::Status::InvalidArgument(
            "no version name is left for " + std::string(source_path), std::string(source_path));
    }
    // Named without a note, a version a crash left without its row would stay so for good.
    if (platform::Status noted = operation_.NoteVersions({{name, std::string(source_path)}});
        !noted.ok()) {
        return noted;
    }
    const std::string_view from = internal::FileSystemPath(source_path);
    // A name used before loses the hash of its earlier bytes before new ones are put under it.
    internal::KeepHash(name, std::nullopt);
    std::optional<platform::FileContent> content;
    const platform::Status copied = platform::RetryWhileInUse([&] {
        const std::unique_ptr<platform::CopyBatch> batch = file_system_.NewCopyBatch();
        batch->HashCopies();
        // A link put under the version's name is replaced, never written through.
        if (platform::Status staged =
                batch->AddAsListed(from, name, entry, platform::LinkAtTarget::kReplace);
            !staged.ok()) {
            return staged;
        }
        platform::Status published = batch->Publish().front();
        content = batch->ContentOf(0);
        return published;
    });
    // In place but of unknown durability is recorded all the same, as a pass records it.
    if (!copied.ok() && copied.kind() != platform::StatusKind::kNotDurable) return copied;
    internal::KeepHash(name, content);
    catalogue::Historial& historial = catalogue_.historial();
    if (!HasVersionRow(historial, source_path, entry.date, entry.time, name) &&
        !internal::AddHistoryRow(historial, source_path, name, entry)) {
        // The journal stays, so that the next pass gives the version its row.
        operation_.KeepJournal();
        return platform::Status::IoError(
            "stored as " + name +
                ", but its history row could not be written: " + historial.ErrorText(),
            name);
    }
    return name;
}

}  // namespace backup
