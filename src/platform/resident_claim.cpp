/*
 * Takes the claim by opening the lock file, trying its lock once and turning the outcome into an
 * object. That object keeps a handle only when the lock was really taken; otherwise it carries a
 * refusal, or neither when the claim merely counts as held. The destructor therefore has something
 * to release in the first case alone.
 */
#include "platform/resident_claim.h"

#include "platform/lock_file.h"
#include "platform/operation_lock.h"
#include "platform/path.h"

namespace platform {

std::unique_ptr<ResidentClaim> ResidentClaim::Take(std::string_view folder,
                                                   std::string_view doing) {
    const std::string path = JoinNativePath(PathResolver().Resolve(folder), ".arcavex.watch");
    std::string reason;
    const std::intptr_t handle = internal::OpenLockFile(path, reason);
    if (handle == internal::kNoHandle) {
        // With no reason given, the claim counts as held without a lock, and the caller sees no
        // refusal.
        if (reason.empty()) {
            return std::unique_ptr<ResidentClaim>(
                new ResidentClaim(internal::kNoHandle, Status::Ok()));
        }
        return std::unique_ptr<ResidentClaim>(
            new ResidentClaim(internal::kNoHandle,
                              Status::IoError("the claim of the working folder, " + path +
                                                  ", cannot be opened for writing (" + reason + ")",
                                              path)));
    }
    switch (internal::TryLockWholeFile(handle)) {
        case internal::LockTry::kTaken:
            internal::WriteLockText(handle, internal::HolderWords(doing));
            return std::unique_ptr<ResidentClaim>(new ResidentClaim(handle, Status::Ok()));
        case internal::LockTry::kHeldElsewhere: {
            std::string holder =
                HolderFromLockText(internal::ReadLockText(handle, kMostHolderBytes));
            internal::CloseLockFile(handle);
            // The holder locks first and writes its words afterwards, so a reader in between can
            // find no name.
            if (holder.empty()) holder = "another arcavex";
            return std::unique_ptr<ResidentClaim>(new ResidentClaim(
                internal::kNoHandle, Status::Busy("already watched by " + holder, path)));
        }
        case internal::LockTry::kUnavailable: break;
    }
    internal::CloseLockFile(handle);
    return std::unique_ptr<ResidentClaim>(new ResidentClaim(internal::kNoHandle, Status::Ok()));
}

ResidentClaim::~ResidentClaim() {
    if (handle_ == internal::kNoHandle) return;
    // The text is emptied while the lock is still held; after the close, this could wipe the words
    // of the next holder.
    internal::WriteLockText(handle_, {});
    internal::CloseLockFile(handle_);
}

}  // namespace platform
