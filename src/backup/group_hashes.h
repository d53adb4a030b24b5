// The content hashes of a group's versions (catalogue/version_hashes.h), kept beside the
// history: the hash taken while each version was copied, once its bytes are under its name.
//
// A version copied over one of the same name (a file copied again unchanged) first loses the
// hash of the earlier bytes, before the new ones are named: a crash in between leaves it
// without a hash, which its first check gives it, never with the hash of other bytes. A table
// that cannot be opened or written leaves the versions without hashes in the same way; the
// pass goes on as it would without them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_internal.h"
#include "backup/version_group.h"
#include "catalogue/version_hashes.h"
#include "platform/content_hash.h"

namespace backup::internal {

class GroupHashes {
public:
    GroupHashes();
    ~GroupHashes();
    GroupHashes(const GroupHashes&) = delete;
    GroupHashes& operator=(const GroupHashes&) = delete;

    // Before the group is published: lets go of the hashes of the names it replaces.
    void ForgetReplaced(const std::vector<GroupedFile>& files);

    // After its catalogue steps: keeps the hash of each version in place (`stored`, in the
    // order of `files`), and lets go of the hashes of the versions pruning deleted.
    void Keep(const std::vector<GroupedFile>& files, const std::vector<Stored>& stored,
              const std::vector<std::string>& deleted);

private:
    std::unique_ptr<catalogue::VersionHashes> hashes_;
};

// Outside a pass's groups, in the same way: lets go of the hashes of the versions `destinos`
// (a pruning's), and keeps the hash of one version copied under `name` (a restore's copy of
// the state it overwrites), over any its name had; a copy that could not hash keeps none.
void ForgetHashes(const std::vector<std::string>& destinos);
void KeepHash(const std::string& name, const std::optional<platform::FileContent>& content);

}  // namespace backup::internal
