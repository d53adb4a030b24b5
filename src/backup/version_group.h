// The versions of a run of watched files, made durable together so that they share the disk's
// flushes, with the catalogue steps for them taken afterwards exactly as one file at a time.
//
// A pass adds each watched file that needs a version; the group stages its copy (bytes written
// beside the version's name, nothing named). Publish flushes every staged copy and names them.
// Only then are the catalogue steps run, in the order the files were added, on one
// transaction per table: the history row of a new name, the watched file's row, the pruning.
// They run through view(), a file system that answers as the backup folder stood at that step
// of a one-at-a-time pass: a name exists if it did before the group or an earlier step of the
// group made it, and a deleted version is gone. The version files that pruning deletes are
// deleted once the history has let go of their rows (Finish).
//
// What a crash leaves: never a torn file under a version's name; at worst versions named
// whose catalogue steps had not yet been committed, which the next pass copies again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backup/version_owners.h"
#include "catalogue/tables.h"
#include "platform/file_system.h"

namespace backup::internal {

// A watched file whose new version the group holds.
struct GroupedFile {
    std::int64_t position;  // its ARCHIVOS row
    std::string source_path;
    platform::DirectoryEntry entry;
    std::string version_name;
    bool name_existed = false;  // a version stood under the name before the group
    // The hash and size of the bytes its copy wrote, taken as they were copied; none when the
    // copy failed or the file system cannot hash.
    std::optional<platform::FileContent> content;
};

class VersionGroup {
public:
    // The most files and bytes one group holds before it is published.
    static constexpr std::size_t kMostFiles = 64;
    static constexpr std::uint64_t kMostBytes = std::uint64_t{64} << 20;

    // The group names its versions through `owners` (ChooseVersionName), which the pass
    // keeps for all its groups; `copying`, when given, hears of the bytes of each long copy.
    VersionGroup(platform::FileSystem& file_system, VersionOwners& owners,
                 const platform::CopyProgress& copying = {});
    ~VersionGroup();
    VersionGroup(const VersionGroup&) = delete;
    VersionGroup& operator=(const VersionGroup&) = delete;

    // How often a file that changes while it is copied is tried before it is given up.
    static constexpr int kMostAttempts = 3;

    // Stages a version of the file at ARCHIVOS row `position` as its listing gave `entry`.
    // False, with nothing staged, when its path has no base name (the file gets no version and
    // no catalogue step). A file that changes while it is copied is listed and copied again,
    // up to kMostAttempts times in all; the group then holds the state it copied. A file another
    // program holds open without sharing is tried again as platform::RetryWhileInUse does,
    // then left with its failure (StatusKind::kInUse) for the next pass.
    bool Add(std::int64_t position, std::string_view source_path, platform::DirectoryEntry entry);
    bool full() const { return files_.size() >= kMostFiles || bytes_ >= kMostBytes; }
    bool empty() const { return files_.empty(); }

    const std::vector<GroupedFile>& files() const { return files_; }

    // Flushes and names every staged copy, then gives the files in the order added.
    const std::vector<GroupedFile>& Publish();

    // The file system the catalogue steps of the published files go through, in their order:
    // Copy of each file's version gives its published outcome, Exists answers as described
    // above, Delete is put off until Finish.
    platform::FileSystem& view();

    // The version files that pruning let go of, which Finish deletes.
    std::vector<std::string> PendingDeletions();

    // Deletes the version files that pruning let go of, when `history_committed` (the history
    // rows naming them are gone); otherwise keeps them, as their rows are still there.
    void Finish(bool history_committed);

private:
    class View;

    platform::FileSystem& file_system_;
    VersionOwners& owners_;
    std::unique_ptr<platform::CopyBatch> batch_;
    std::vector<GroupedFile> files_;
    std::size_t staged_ = 0;                    // copies added to the batch, retries included
    std::vector<std::size_t> outcome_of_file_;  // per file, the batch's copy that counts
    std::uint64_t bytes_ = 0;
    std::unique_ptr<View> view_;
    // Whether each version name the group stages existed before it, by its folded name.
    std::unordered_map<std::string, bool> existed_before_;
};

// The history and the watched files written as one transaction each while a group's catalogue
// steps run. A history that cannot start one (read-only, held too long by another program)
// writes each row as before; watched files that cannot start one get no row written at all
// (watched_files_refusal), so that no watched file's row says a version is recorded before
// the history has committed its row.
class CatalogueTransaction {
public:
    explicit CatalogueTransaction(catalogue::Catalogue& catalogue);
    ~CatalogueTransaction();  // rolls back what was not committed
    CatalogueTransaction(const CatalogueTransaction&) = delete;
    CatalogueTransaction& operator=(const CatalogueTransaction&) = delete;

    // Ok, or why the watched files' rows cannot be written in this group.
    const platform::Status& watched_files_refusal() const { return watched_files_refusal_; }

    struct Committed {
        bool history;                            // the history's changes are in the file
        platform::Status history_failure;        // why not, when they are not
        bool watched_files;                      // the watched files' rows are in the file
        platform::Status watched_files_failure;  // why not, when they are not
    };

    // Commits the history first, then the watched files; when the history cannot commit, the
    // watched files are rolled back too, so the next pass copies those files again.
    Committed Commit();

private:
    catalogue::Catalogue& catalogue_;
    bool historial_open_ = false;
    platform::Status watched_files_refusal_;
    bool archivos_open_ = false;
};

}  // namespace backup::internal
