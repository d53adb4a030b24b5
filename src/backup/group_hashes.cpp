/*
 * Keeps the table of version hashes in step with the version files, through one Change call per
 * step that takes the rows to store and the folded names to drop. A group calls ForgetReplaced
 * before its files are named and Keep once their outcomes are known, both on the table its
 * constructor opened. ForgetHashes and KeepHash serve single steps and open the table for
 * themselves.
 */
#include "backup/group_hashes.h"

namespace backup::internal {
namespace {

// The table, or none when it cannot be opened: the versions then go without hashes.
std::unique_ptr<catalogue::VersionHashes> OpenHashes() {
    platform::Result<std::unique_ptr<catalogue::VersionHashes>> opened =
        catalogue::VersionHashes::Open();
    // The error is dropped here and null stands for it, so whoever uses the result must test it
    // first.
    return opened.ok() ? std::move(opened.value()) : nullptr;
}

}  // namespace

GroupHashes::GroupHashes() : hashes_(OpenHashes()) {}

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
    // The two lists pair by index, so a file beyond the end of `stored` has no outcome and gets no
    // row. With outcomes kCopied, another, kNotRecorded, files 0 and 2 are kept if they have
    // content.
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
    forgotten.reserve(deleted.size());
    for (const std::string& name : deleted) forgotten.push_back(FoldedVersion(name));
    hashes_->Change(kept, forgotten);
}

void ForgetHashes(const std::vector<std::string>& destinos) {
    // Tested before the table is opened, so a pruning that deleted nothing never touches it.
    if (destinos.empty()) return;
    const std::unique_ptr<catalogue::VersionHashes> hashes = OpenHashes();
    if (hashes == nullptr) return;
    std::vector<std::string> forgotten;
    forgotten.reserve(destinos.size());
    for (const std::string& destino : destinos) forgotten.push_back(FoldedVersion(destino));
    hashes->Change({}, forgotten);
}

void KeepHash(const std::string& name, const std::optional<platform::FileContent>& content) {
    const std::unique_ptr<catalogue::VersionHashes> hashes = OpenHashes();
    if (hashes == nullptr) return;
    if (content) {
        hashes->Change({{FoldedVersion(name), name, {content->size, content->hash.Text()}}}, {});
    } else {
        // Without content, a row left from earlier bytes under this name would describe the wrong
        // ones.
        hashes->Change({}, {FoldedVersion(name)});
    }
}

}  // namespace backup::internal
