#include "support/other_process_lock.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/lock_holder.h"
#include "support/test_files.h"

namespace testing_support {

OtherProcessLock::OtherProcessLock() : scratch_(MakeUniqueFolder("arcavex-lock-holder-")) {
    if (scratch_.empty()) return;
    const std::filesystem::path ready = scratch_ / kLockHolderReady;
    holder_ = std::make_unique<ProgramRun>(
        ARCAVEX_LOCK_HOLDER_TOOL,
        std::vector<std::string>{scratch_.string(), std::to_string(kLockHolderMostMs)},
        (scratch_ / "stderr").string());
    // Read until it says something: the file appears whole (it is renamed into place), but
    // for a moment after the rename it may not be open to others yet.
    std::string said;
    for (bool ended = false; said.empty() && !ended;) {
        ended = holder_->HasEnded();
        said = ReadWholeFile(ready.string());
        if (said.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held_ = said == kLockHolderHeld;
}

void OtherProcessLock::Release() {
    if (holder_) {
        std::ofstream(scratch_ / kLockHolderRelease).put('\n');
        holder_->Wait();
        holder_.reset();
    }
    if (!scratch_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
        scratch_.clear();
    }
    held_ = false;
}

}  // namespace testing_support
