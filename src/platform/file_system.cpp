// What every file system shares: a single copy is a batch of one.
#include "platform/file_system.h"

namespace platform {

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
