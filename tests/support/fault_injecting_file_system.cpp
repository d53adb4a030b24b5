// Chosen calls fail; all others reach the real file system unchanged.
#include "support/fault_injecting_file_system.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using platform::CopyBatch;
using platform::CopyLimits;
using platform::CopyProgress;
using platform::DirectoryEntry;
using platform::PathInfo;
using platform::Status;

// The real file system asks this callback for the limits of a copy. The exchange hands them over
// and leaves empty ones behind, so limits chosen for one copy do not touch the next. The callback
// keeps `this`, so the object must stay where it was made.
FaultInjectingFileSystem::FaultInjectingFileSystem()
    : real_(platform::NewRealFileSystem(
          {.limits_of_next_copy = [this] { return std::exchange(next_limits_, {}); }})) {}

FaultInjectingFileSystem::~FaultInjectingFileSystem() = default;

// Stored as an absolute call number: after three copies, FailCall(kCopy, 2) marks copy 5. Several
// calls may be marked at the same time.
void FaultInjectingFileSystem::FailCall(FileOperation operation, int nth) {
    failing_calls_[Index(operation)].insert(Calls(operation) + nth);
}

void FaultInjectingFileSystem::FailCallInUse(FileOperation operation, int nth) {
    in_use_calls_[Index(operation)].insert(Calls(operation) + nth);
}

// The entry is made on first use and shared with FailCopyFlush and FailFolderFlush, so limits
// chosen for the same copy add up.
void FaultInjectingFileSystem::FailCopyPartway(int nth, std::uint64_t bytes_written) {
    copy_limits_[Calls(FileOperation::kCopy) + nth].write_limit = bytes_written;
}

void FaultInjectingFileSystem::FailCopyFlush(int nth) {
    copy_limits_[Calls(FileOperation::kCopy) + nth].flush_fails = true;
}

void FaultInjectingFileSystem::FailFolderFlush(int nth) {
    copy_limits_[Calls(FileOperation::kCopy) + nth].folder_flush_fails = true;
}

// The call is counted before it is looked up, since numbers start at 1. Erasing the mark both
// tests for it and uses it up.
PathInfo FaultInjectingFileSystem::Examine(std::string_view path) {
    const int call = Count(FileOperation::kExamine);
    if (failing_calls_[Index(FileOperation::kExamine)].erase(call) != 0) {
        PathInfo cannot_examine;
        cannot_examine.exists = true;
        return cannot_examine;
    }
    return real_->Examine(path);
}

// A batch of the real file system's, with the injected failures of its calls kept beside it:
// a call failed outright never reaches the real batch.
class FaultInjectingFileSystem::Batch final : public CopyBatch {
public:
    Batch(FaultInjectingFileSystem& owner, std::unique_ptr<CopyBatch> real)
        : owner_(owner), real_(std::move(real)) {}

    // Puts the outcomes back in the order of the adds. With three adds of which the second was
    // failed here, the real batch returns two outcomes, and the result is published[0], the
    // injected failure, published[1]. This relies on the real batch giving one outcome, in order,
    // for each add that reached it.
    std::vector<Status> Publish() override {
        std::vector<Status> published = real_->Publish();
        std::vector<Status> outcomes;
        std::size_t next = 0;
        for (std::optional<Status>& failure : injected_) {
            outcomes.push_back(failure ? std::move(*failure) : std::move(published[next++]));
        }
        return outcomes;
    }

    void SetProgress(CopyProgress progress) override { real_->SetProgress(std::move(progress)); }

private:
    Status AddCopy(std::string_view from, std::string_view to, const DirectoryEntry* listed,
                   platform::LinkAtTarget links) override {
        std::optional<Status> failure = owner_.NextCopyCall(from, to);
        // Recorded for successful adds too, as an empty entry; Publish needs one entry per add to
        // line the outcomes up.
        injected_.push_back(failure);
        if (failure) return *failure;
        return listed != nullptr ? real_->AddAsListed(from, to, *listed, links)
                                 : real_->Add(from, to, links);
    }

    // The batch counts and takes its failures through the owner, so it must not outlive the file
    // system that made it.
    FaultInjectingFileSystem& owner_;
    std::unique_ptr<CopyBatch> real_;
    std::vector<std::optional<Status>> injected_;  // per call: its injected failure, if any
};

std::unique_ptr<CopyBatch> FaultInjectingFileSystem::NewCopyBatch() {
    return std::make_unique<Batch>(*this, real_->NewCopyBatch());
}

// Limits for this call are moved to next_limits_, where the real copy picks them up through the
// constructor's callback. If the call is marked both ways, the I/O error wins over in use.
std::optional<Status> FaultInjectingFileSystem::NextCopyCall(std::string_view from,
                                                             std::string_view to) {
    const int call = Count(FileOperation::kCopy);
    if (const auto limits = copy_limits_.find(call); limits != copy_limits_.end()) {
        next_limits_ = limits->second;
        copy_limits_.erase(limits);
    }
    if (failing_calls_[Index(FileOperation::kCopy)].erase(call) != 0) {
        // This copy never reaches the real file system, so nothing would pick its limits up; left
        // in place they would hit the following copy.
        next_limits_ = {};
        return Status::IoError(
            "cannot copy " + std::string(from) + " to " + std::string(to) + ": injected fault",
            std::string(to));
    }
    if (in_use_calls_[Index(FileOperation::kCopy)].erase(call) != 0) {
        next_limits_ = {};
        // The path reported here is the source, the file held open, whereas the I/O error above
        // reports the target.
        return Status::InUse("cannot copy " + std::string(from) + " to " + std::string(to) +
                                 ": in use by another program",
                             std::string(from));
    }
    return std::nullopt;
}

// A call failed here leaves the file in place, and it still counts, so later marks keep their
// numbers.
Status FaultInjectingFileSystem::Delete(std::string_view path) {
    const int call = Count(FileOperation::kDelete);
    if (failing_calls_[Index(FileOperation::kDelete)].erase(call) != 0) {
        return Status::IoError("cannot delete " + std::string(path) + ": injected fault",
                               std::string(path));
    }
    if (in_use_calls_[Index(FileOperation::kDelete)].erase(call) != 0) {
        return Status::InUse("cannot delete " + std::string(path) + ": in use by another program",
                             std::string(path));
    }
    return real_->Delete(path);
}

}  // namespace testing_support
