// The backup folder's operations lock against another process that holds it: the wait is a
// loop of tries that tells its caller at every try, and it ends with the lock once the other
// process lets go.
#include "platform/operation_lock.h"

#include <gtest/gtest.h>

#include "support/other_process_lock.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"

namespace platform {
namespace {

using testing_support::OtherProcessLock;
using testing_support::TempWorkingFolder;

constexpr char kFolder[] = ".\\BACKUPS\\";

// Whether a lock over the whole lock file could be taken now by someone else.
bool FreeForAnother() { return testing_support::WholeFileLockIsFree("backups/.arcavex.lock"); }

TEST(OperationLock, AFreeLockIsTakenWithoutWaiting) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    int told = 0;
    const auto lock = OperationLock::Take(kFolder, [&told] { ++told; });
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(FreeForAnother());
}

TEST(OperationLock, AWaitForAnotherProcessTellsAtEveryTryAndEndsWithTheLockOnceItLetsGo) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    OtherProcessLock other;
    ASSERT_TRUE(other.held());
    constexpr int kTriesBeforeRelease = 4;
    int told = 0;
    bool other_still_held = true;
    const auto lock = OperationLock::Take(kFolder, [&] {
        // Still the other's while this waits: nobody else could take it either.
        other_still_held = other_still_held && !FreeForAnother();
        if (++told == kTriesBeforeRelease) other.Release();
    });
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(told, kTriesBeforeRelease);
    EXPECT_TRUE(other_still_held);
    EXPECT_FALSE(FreeForAnother());
}

TEST(OperationLock, TheLockGoesWithItsHolder) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    OperationLock::Take(kFolder, {});
    int told = 0;
    const auto lock = OperationLock::Take(kFolder, [&told] { ++told; });
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace platform
