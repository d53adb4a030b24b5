// A file system that passes every call on to the real one and makes chosen calls fail (LevelDB's
// ErrorEnv idea), so that tests can show a pass skipping a file it could not examine, copy or
// delete and carrying on, and a copy torn halfway leaving nothing torn behind.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace testing_support {

enum class FileOperation { kExamine, kCopy, kDelete };

class FaultInjectingFileSystem final : public platform::FileSystem {
public:
    // Over a real file system of its own, whose copies take the limits chosen here.
    FaultInjectingFileSystem();
    ~FaultInjectingFileSystem() override;

    // Makes the nth call of `operation` from now on (1: the next one) fail without reaching the
    // real file system. The failed examine reports a path that cannot be examined (exists, no
    // entry); the failed copy or delete touches nothing and returns StatusKind::kIoError.
    void FailCall(FileOperation operation, int nth);

    // The same for a copy or a delete, failed as on a file another program holds open without
    // sharing it: StatusKind::kInUse.
    void FailCallInUse(FileOperation operation, int nth);

    // Copies are counted as they are added to a batch (a single Copy is a batch of one).
    // Makes the nth copy from now on (1: the next one) fail partway through the real file
    // system's own code: its writes fail as on a full disk once `bytes_written` bytes have gone
    // to the temporary. A source no longer than that is copied whole and the copy succeeds.
    void FailCopyPartway(int nth, std::uint64_t bytes_written);

    // Makes the flush of the nth copy's temporary from now on (1: the next copy) fail inside
    // the real file system's Publish, as a disk that cannot write it back would.
    void FailCopyFlush(int nth);

    // Makes the flush of the nth copy's folder after its rename fail the same way.
    void FailFolderFlush(int nth);

    // Calls of `operation` so far, failed ones included. Exists is not counted.
    int Calls(FileOperation operation) const { return calls_[Index(operation)]; }

    void BeginOperation() override { real_->BeginOperation(); }
    void ProbeNamesIn(std::string_view catalogue_folder) override {
        real_->ProbeNamesIn(catalogue_folder);
    }
    platform::PathInfo Examine(std::string_view path) override;
    bool Exists(std::string_view path) override { return real_->Exists(path); }
    // Each Add of its batches is a copy call, counted and failed as chosen.
    std::unique_ptr<platform::CopyBatch> NewCopyBatch() override;
    platform::Status Delete(std::string_view path) override;
    void SetTemporaryNotice(TemporaryNotice notice) override {
        real_->SetTemporaryNotice(std::move(notice));
    }
    std::string TemporaryFolderOf(std::string_view to, platform::LinkAtTarget links) override {
        return real_->TemporaryFolderOf(to, links);
    }

private:
    class Batch;

    // Counts a copy call; its injected failure, if one was chosen, and otherwise sets the
    // limits the real file system's copy takes.
    std::optional<platform::Status> NextCopyCall(std::string_view from, std::string_view to);

    static std::size_t Index(FileOperation operation) {
        return static_cast<std::size_t>(operation);
    }
    // Counts a call of `operation` and returns its number, counted from 1.
    int Count(FileOperation operation) { return ++calls_[Index(operation)]; }

    std::unique_ptr<platform::FileSystem> real_;
    platform::CopyLimits next_limits_;  // what the copy about to reach the real one may do
    std::array<int, 3> calls_{};
    std::array<std::set<int>, 3> failing_calls_;       // call numbers that fail outright
    std::array<std::set<int>, 3> in_use_calls_;        // call numbers that fail as in use
    std::map<int, platform::CopyLimits> copy_limits_;  // copy call number → its limits
};

}  // namespace testing_support
