// The backup folder's operations lock held by another process, as another arcavex would hold
// it: a small program (lock_holder_tool) takes it on "backups/.arcavex.lock" below the current
// folder and keeps it until Release (or the end of this object, or a time limit of its own, so
// that a test that goes wrong cannot hang).
#pragma once

#include <filesystem>
#include <memory>

#include "support/program_runs.h"

namespace testing_support {

class OtherProcessLock {
public:
    // Returns once the other process holds the lock; held() is false when it could not take it.
    OtherProcessLock();
    ~OtherProcessLock() { Release(); }
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;

    bool held() const { return held_; }

    // Lets the lock go and waits for the other process to end.
    void Release();

private:
    std::filesystem::path scratch_;  // where the two learn of each other
    std::unique_ptr<ProgramRun> holder_;
    bool held_ = false;
};

}  // namespace testing_support
