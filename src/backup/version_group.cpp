// A group of versions: staged together, published together, and recorded in the catalogue one
// file at a time through a view of the backup folder as each step would have found it.
#include "backup/version_group.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "backup/backup_internal.h"
#include "platform/text.h"

namespace backup::internal {
namespace {

// One spelling per file of the backup folder: the folder's names ignore letter case, and a
// history row may name a version with either separator.
std::string Folded(std::string_view path) {
    std::string folded = platform::UpperCase(path);
    std::replace(folded.begin(), folded.end(), '/', '\\');
    return folded;
}

}  // namespace

class VersionGroup::View final : public platform::FileSystem {
public:
    View(platform::FileSystem& real, std::unordered_map<std::string, bool> exists,
         const std::vector<GroupedFile>& files, std::vector<platform::Status> outcomes)
        : real_(real), exists_(std::move(exists)), files_(files), outcomes_(std::move(outcomes)) {}

    // The steps run within the operation of the pass that made the group.
    void BeginOperation() override {}
    platform::PathInfo Examine(std::string_view path) override { return real_.Examine(path); }
    bool Exists(std::string_view path) override {
        const auto known = exists_.find(Folded(path));
        return known != exists_.end() ? known->second : real_.Exists(path);
    }
    std::unique_ptr<platform::CopyBatch> NewCopyBatch() override { return real_.NewCopyBatch(); }
    void SetTemporaryNotice(TemporaryNotice notice) override {
        real_.SetTemporaryNotice(std::move(notice));
    }
    std::string TemporaryFolderOf(std::string_view to, platform::LinkAtTarget links) override {
        return real_.TemporaryFolderOf(to, links);
    }

    // The published outcome of the next file's copy; the steps ask for them in the group's
    // order, so anything else is a copy this group never staged.
    platform::Status Copy(std::string_view from, std::string_view to) override {
        if (next_ >= files_.size() || Folded(to) != Folded(files_[next_].version_name)) {
            return platform::Status::IoError("cannot copy " + std::string(from) + " to " +
                                                 std::string(to) + ": not staged in this group",
                                             std::string(to));
        }
        platform::Status outcome = std::move(outcomes_[next_++]);
        if (outcome.ok()) exists_[Folded(to)] = true;
        return outcome;
    }

    platform::Status Delete(std::string_view path) override {
        exists_[Folded(path)] = false;
        deletions_.emplace_back(path);
        return platform::Status::Ok();
    }

    // The version files the steps let go of that are still to be deleted.
    std::vector<std::string> PendingDeletions() {
        std::vector<std::string> pending;
        for (const std::string& path : deletions_) {
            if (!exists_[Folded(path)]) pending.push_back(path);
        }
        return pending;
    }

    // A version deleted by a step and named again by a later one keeps the later bytes.
    void DeleteFiles() {
        for (const std::string& path : deletions_) {
            // Gone already, locked or read-only: it stays, as pruning leaves such a copy.
            if (!exists_[Folded(path)]) real_.Delete(path);
        }
        deletions_.clear();
    }

private:
    platform::FileSystem& real_;
    std::unordered_map<std::string, bool> exists_;  // by folded name, as the steps left it
    const std::vector<GroupedFile>& files_;
    std::vector<platform::Status> outcomes_;
    std::size_t next_ = 0;
    std::vector<std::string> deletions_;
};

VersionGroup::VersionGroup(platform::FileSystem& file_system, VersionOwners& owners,
                           const platform::CopyProgress& copying)
    : file_system_(file_system), owners_(owners), batch_(file_system.NewCopyBatch()) {
    if (copying) batch_->SetProgress(copying);
    batch_->HashCopies();
}

VersionGroup::~VersionGroup() = default;

bool VersionGroup::Add(std::int64_t position, std::string_view source_path,
                       platform::DirectoryEntry entry) {
    const std::string_view from = FileSystemPath(source_path);
    for (int attempt = 1;; ++attempt) {
        std::string name = ChooseVersionName(owners_, file_system_, source_path, entry);
        if (name.empty()) return false;
        // A copy that cannot be staged is still a step: the view gives it its failure. A file
        // another program holds is tried again a few times. A link put under a version's name
        // is replaced, never written through.
        std::size_t outcome = 0;
        const platform::Status staged = platform::RetryWhileInUse([&] {
            outcome = staged_++;
            return batch_->AddAsListed(from, name, entry, platform::LinkAtTarget::kReplace);
        });
        // A file written to while it is copied is copied again as it lists then, under the
        // name of that state; one that keeps changing is given up, its row left as it was.
        std::optional<platform::DirectoryEntry> now;
        if (staged.kind() == platform::StatusKind::kChanged && attempt < kMostAttempts) {
            now = file_system_.Examine(from).entry;
        }
        if (now) {
            entry = *now;
            continue;
        }
        // Asked before anything of the group is named, for the view's first answer.
        const auto [existed, first] = existed_before_.try_emplace(Folded(name), false);
        if (first) existed->second = file_system_.Exists(name);
        files_.push_back({position, std::string(source_path), entry, std::move(name),
                          existed->second, batch_->ContentOf(outcome)});
        outcome_of_file_.push_back(outcome);
        bytes_ += entry.size;
        return true;
    }
}

const std::vector<GroupedFile>& VersionGroup::Publish() {
    std::vector<platform::Status> published = batch_->Publish();
    std::vector<platform::Status> outcomes;
    outcomes.reserve(files_.size());
    for (const std::size_t outcome : outcome_of_file_) {
        outcomes.push_back(std::move(published[outcome]));
    }
    view_ = std::make_unique<View>(file_system_, std::move(existed_before_), files_,
                                   std::move(outcomes));
    return files_;
}

platform::FileSystem& VersionGroup::view() { return *view_; }

std::vector<std::string> VersionGroup::PendingDeletions() {
    return view_ != nullptr ? view_->PendingDeletions() : std::vector<std::string>{};
}

void VersionGroup::Finish(bool history_committed) {
    if (history_committed && view_ != nullptr) view_->DeleteFiles();
}

CatalogueTransaction::CatalogueTransaction(catalogue::Catalogue& catalogue)
    : catalogue_(catalogue),
      historial_open_(catalogue.historial().BeginTransaction().ok()),
      watched_files_refusal_(catalogue.archivos().BeginTransaction()),
      archivos_open_(watched_files_refusal_.ok()) {
    if (!archivos_open_) {
        watched_files_refusal_ = platform::Status::IoError(
            "the watched files could not be written: " + watched_files_refusal_.ToString(),
            watched_files_refusal_.path());
    }
}

CatalogueTransaction::~CatalogueTransaction() {
    if (historial_open_) catalogue_.historial().Rollback();
    if (archivos_open_) catalogue_.archivos().Rollback();
}

CatalogueTransaction::Committed CatalogueTransaction::Commit() {
    Committed committed{true, platform::Status::Ok(), archivos_open_, watched_files_refusal_};
    if (historial_open_) {
        historial_open_ = false;
        if (platform::Status status = catalogue_.historial().Commit(); !status.ok()) {
            committed.history = false;
            committed.history_failure = platform::Status::IoError(
                "copied, but the history could not be written: " + status.ToString(),
                status.path());
        }
    }
    if (archivos_open_) {
        archivos_open_ = false;
        if (!committed.history) {
            catalogue_.archivos().Rollback();
            committed.watched_files = false;
        } else if (platform::Status status = catalogue_.archivos().Commit(); !status.ok()) {
            // The versions have their history rows; their files keep their old rows, so the
            // next pass copies them again onto the same names.
            committed.watched_files = false;
            committed.watched_files_failure = platform::Status::IoError(
                "copied and recorded in the history, but the watched files could not be "
                "written: " +
                    status.ToString(),
                status.path());
        }
    }
    return committed;
}

}  // namespace backup::internal
