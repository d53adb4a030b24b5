// What the lock holder program (lock_holder_tool) and OtherProcessLock agree on: the files in
// the folder they share, and how long the holder keeps the lock when nobody releases it.
#pragma once

namespace testing_support {

// Made by the holder once it has tried the lock; it holds kLockHolderHeld when it got it.
inline constexpr char kLockHolderReady[] = "ready";
inline constexpr char kLockHolderHeld[] = "held";
// Made by the test to let the lock go.
inline constexpr char kLockHolderRelease[] = "release";
inline constexpr int kLockHolderMostMs = 20'000;
// What the holder says it does, in the lock file's words.
inline constexpr char kLockHolderDoing[] = "test hold";

}  // namespace testing_support
