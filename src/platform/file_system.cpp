// What every file system shares: a single copy is a batch of one, and a file in use is tried
// again a few times.
#include "platform/file_system.h"

#include <chrono>
#include <thread>

namespace platform {

Status RetryWhileInUse(const std::function<Status()>& attempt) {
    int wait_ms = kFirstInUseWaitMs;
    for (int tried = 1;; ++tried) {
        Status outcome = attempt();
        if (outcome.kind() != StatusKind::kInUse || tried == kInUseAttempts) return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        wait_ms *= 2;
    }
}

std::vector<PathInfo> FileSystem::ExamineEach(const std::vector<std::string_view>& paths) {
    std::vector<PathInfo> infos;
    infos.reserve(paths.size());
    for (const std::string_view path : paths) infos.push_back(Examine(path));
    return infos;
}

Status FileSystem::Copy(std::string_view from, std::string_view to) {
    return CopyTelling(from, to, {});
}

Status FileSystem::CopyTelling(std::string_view from, std::string_view to,
                               const CopyProgress& progress) {
    const std::unique_ptr<CopyBatch> batch = NewCopyBatch();
    if (progress) batch->SetProgress(progress);
    if (Status staged = batch->Add(from, to); !staged.ok()) return staged;
    return batch->Publish().front();
}

}  // namespace platform
