// Chosen calls fail; all others reach the wrapped file system unchanged.
#include "platform/fault_injecting_file_system.h"

#include <algorithm>
#include <string>

namespace platform {

void FaultInjectingFileSystem::FailCall(FileOperation operation, int nth) {
    failing_calls_[Index(operation)].insert(Calls(operation) + nth);
}

void FaultInjectingFileSystem::FailCopyPartway(int nth, std::uint64_t bytes_written) {
    partway_copies_[Calls(FileOperation::kCopy) + nth] = bytes_written;
}

PathInfo FaultInjectingFileSystem::Examine(std::string_view path) {
    const int call = Count(FileOperation::kExamine);
    if (failing_calls_[Index(FileOperation::kExamine)].erase(call) != 0) {
        PathInfo cannot_examine;
        cannot_examine.exists = true;
        return cannot_examine;
    }
    return wrapped_.Examine(path);
}

Status FaultInjectingFileSystem::CopyWithWriteLimit(std::string_view from, std::string_view to,
                                                    std::uint64_t write_limit) {
    const int call = Count(FileOperation::kCopy);
    if (failing_calls_[Index(FileOperation::kCopy)].erase(call) != 0) {
        return Status::IoError(
            "cannot copy " + std::string(from) + " to " + std::string(to) + ": injected fault",
            std::string(to));
    }
    if (const auto partway = partway_copies_.find(call); partway != partway_copies_.end()) {
        write_limit = std::min(write_limit, partway->second);
        partway_copies_.erase(partway);
    }
    return wrapped_.CopyWithWriteLimit(from, to, write_limit);
}

Status FaultInjectingFileSystem::Delete(std::string_view path) {
    const int call = Count(FileOperation::kDelete);
    if (failing_calls_[Index(FileOperation::kDelete)].erase(call) != 0) {
        return Status::IoError("cannot delete " + std::string(path) + ": injected fault",
                               std::string(path));
    }
    return wrapped_.Delete(path);
}

}  // namespace platform
