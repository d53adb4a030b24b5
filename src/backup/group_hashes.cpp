#include "backup/group_hashes.h"

namespace backup::internal {

GroupHashes::GroupHashes() {
    platform::Result<std::unique_ptr<catalogue::VersionHashes>> opened =
        catalogue::VersionHashes::Open();
    if (opened.ok()) hashes_ = std::move(opened.value());
}

GroupHashes::~GroupHashes() = default;

void GroupHashes::ForgetReplaced(const std::vector<GroupedFile>& files) {
    if (hashes_ == nullptr) return;
    std::vector<std::string> replaced;
    for (const GroupedFile& file : files) {
        if (file.name_existed) replaced.push_back(FoldedVersion(file.version_name));
    }
    hashes_->Change({}, replaced);
}

void GroupHashes::Keep(const std::vector<GroupedFile>& files, const std::vector<Stored>& stored,
                       const std::vector<std::string>& deleted) {
    if (hashes_ == nullptr) return;
    std::vector<catalogue::HashRow> kept;
    for (std::size_t i = 0; i < files.size() && i < stored.size(); ++i) {
        const BackupOutcome outcome = stored[i].outcome;
        // A version not recorded is in place all the same, with the bytes its hash is of.
        const bool in_place =
            outcome == BackupOutcome::kCopied || outcome == BackupOutcome::kNotRecorded;
        if (!in_place || !files[i].content) continue;
        kept.push_back({FoldedVersion(files[i].version_name),
                        files[i].version_name,
                        {files[i].content->size, files[i].content->hash.Text()}});
    }
    std::vector<std::string> forgotten;
    for (const std::string& name : deleted) forgotten.push_back(FoldedVersion(name));
    hashes_->Change(kept, forgotten);
}

}  // namespace backup::internal
