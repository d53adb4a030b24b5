// What says that a resident program (arcavex /WATCH) runs on a working folder, so that a second
// one is refused: a lock over the whole of ".arcavex.watch" in the backup folder, held for the
// program's life and let go of by the system when it ends, however it ends. It is not the
// operations' lock (platform/operation_lock.h), which the resident program takes only while it
// stores a version, so that a pass or a restore beside it only waits for it as for any other.
// Not thread-safe; no call throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

class ResidentClaim {
public:
    // Claims `folder` (a catalogue path, ".\BACKUPS\") without waiting. Held: the file names
    // this process ("arcavex (process 4242 on PC-ANA, since 2026-12-21 10:34:05): `doing`").
    // Another holds it: refusal() is StatusKind::kBusy naming it. Where no lock can be had
    // (no folder, a file system without locks) the claim is taken as held.
    static std::unique_ptr<ResidentClaim> Take(std::string_view folder, std::string_view doing);
    ~ResidentClaim();
    ResidentClaim(const ResidentClaim&) = delete;
    ResidentClaim& operator=(const ResidentClaim&) = delete;

    const Status& refusal() const { return refusal_; }

private:
    ResidentClaim(std::intptr_t handle, Status refusal)
        : handle_(handle), refusal_(std::move(refusal)) {}
    std::intptr_t handle_;
    Status refusal_;
};

}  // namespace platform
