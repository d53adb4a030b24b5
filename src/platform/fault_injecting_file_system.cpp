// Chosen calls fail; all others reach the wrapped file system unchanged.
#include "platform/fault_injecting_file_system.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

void FaultInjectingFileSystem::FailCall(FileOperation operation, int nth) {
    // `nth` counts from what Calls gives now, not from the start: with Calls at 3, an `nth` of 1
    // marks call 4.
    failing_calls_[Index(operation)].insert(Calls(operation) + nth);
}

void FaultInjectingFileSystem::FailCallInUse(FileOperation operation, int nth) {
    in_use_calls_[Index(operation)].insert(Calls(operation) + nth);
}

void FaultInjectingFileSystem::FailCopyPartway(int nth, std::uint64_t bytes_written) {
    // The three copy faults share one record per call number, so asking for a partial write and a
    // failed flush of the same `nth` gives that copy both.
    copy_faults_[Calls(FileOperation::kCopy) + nth].write_limit = bytes_written;
}

void FaultInjectingFileSystem::FailCopyFlush(int nth) {
    copy_faults_[Calls(FileOperation::kCopy) + nth].fail_flush = true;
}

void FaultInjectingFileSystem::FailFolderFlush(int nth) {
    copy_faults_[Calls(FileOperation::kCopy) + nth].fail_folder_flush = true;
}

PathInfo FaultInjectingFileSystem::Examine(std::string_view path) {
    const int call = Count(FileOperation::kExamine);
    // Erasing both asks whether this call is marked and uses the mark up, so a fault strikes once.
    if (failing_calls_[Index(FileOperation::kExamine)].erase(call) != 0) {
        PathInfo cannot_examine;
        // Something is there but has no entry: the answer the interface gives for a path that
        // cannot be examined, as opposed to a missing one.
        cannot_examine.exists = true;
        return cannot_examine;
    }
    return wrapped_.Examine(path);
}

// A batch of the wrapped file system's, with the injected failures of its calls kept beside
// it: a call failed outright never reaches the wrapped batch.
class FaultInjectingFileSystem::Batch final : public CopyBatch {
public:
    // Keeps a reference to the injector, which must therefore outlive the batch.
    Batch(FaultInjectingFileSystem& owner, std::unique_ptr<CopyBatch> wrapped)
        : owner_(owner), wrapped_(std::move(wrapped)) {}

    // Merges two lists back into the order of the adds. If the second of three was failed by
    // injection, the wrapped batch returns two outcomes, and the result is its first, the injected
    // failure, then its second.
    std::vector<Status> Publish() override {
        std::vector<Status> published = wrapped_->Publish();
        std::vector<Status> outcomes;
        std::size_t next = 0;
        for (std::optional<Status>& failure : injected_) {
            // `next` moves only for calls that reached the wrapped batch, which must return one
            // outcome for each of them, failed ones included.
            outcomes.push_back(failure ? std::move(*failure) : std::move(published[next++]));
        }
        return outcomes;
    }

    void SetProgress(CopyProgress progress) override { wrapped_->SetProgress(std::move(progress)); }

private:
    // The injector's own faults replace the caller's: tests make them through it alone.
    Status AddWithFaults(std::string_view from, std::string_view to, const DirectoryEntry* listed,
                         const CopyFaults& /*faults*/) override {
        // The call number is taken when a copy is staged, so faults follow the order of the adds
        // across batches, not the order of publishing.
        CopyCall call = owner_.NextCopyCall(from, to);
        // Recorded for successes as well, as an empty slot; without it Publish would lose track of
        // which outcome belongs to which add.
        injected_.push_back(call.failure);
        if (call.failure) return *call.failure;
        return AddTo(*wrapped_, from, to, listed, call.faults);
    }

    FaultInjectingFileSystem& owner_;
    std::unique_ptr<CopyBatch> wrapped_;
    std::vector<std::optional<Status>> injected_;  // per call: its injected failure, if any
};

std::unique_ptr<CopyBatch> FaultInjectingFileSystem::NewCopyBatch() {
    return std::make_unique<Batch>(*this, wrapped_.NewCopyBatch());
}

FaultInjectingFileSystem::CopyCall FaultInjectingFileSystem::NextCopyCall(std::string_view from,
                                                                          std::string_view to) {
    const int call = Count(FileOperation::kCopy);
    CopyCall chosen;
    // An outright failure is looked for first and wins over an in-use one set for the same call.
    // It names the target as the path at fault, the in-use failure the source.
    if (failing_calls_[Index(FileOperation::kCopy)].erase(call) != 0) {
        chosen.failure = Status::IoError(
            "cannot copy " + std::string(from) + " to " + std::string(to) + ": injected fault",
            std::string(to));
    } else if (in_use_calls_[Index(FileOperation::kCopy)].erase(call) != 0) {
        chosen.failure = Status::InUse("cannot copy " + std::string(from) + " to " +
                                           std::string(to) + ": in use by another program",
                                       std::string(from));
    }
    // Taken out even when a failure was chosen above; the batch then returns that failure and
    // leaves these faults unused.
    if (const auto faults = copy_faults_.find(call); faults != copy_faults_.end()) {
        chosen.faults = faults->second;
        copy_faults_.erase(faults);
    }
    return chosen;
}

Status FaultInjectingFileSystem::Delete(std::string_view path) {
    const int call = Count(FileOperation::kDelete);
    // Either injected failure returns before the wrapped Delete is called, so the file stays where
    // it is.
    if (failing_calls_[Index(FileOperation::kDelete)].erase(call) != 0) {
        return Status::IoError("cannot delete " + std::string(path) + ": injected fault",
                               std::string(path));
    }
    if (in_use_calls_[Index(FileOperation::kDelete)].erase(call) != 0) {
        return Status::InUse("cannot delete " + std::string(path) + ": in use by another program",
                             std::string(path));
    }
    return wrapped_.Delete(path);
}

}  // namespace platform
