// What the lock holder program (lock_holder_tool) and OtherProcessLock agree on: the files in
// the folder they share, and how long the holder keeps the lock when nobody releases it.
#pragma once

#include <chrono>
#include <fstream>
#include <thread>

namespace testing_support {

// Made by the holder once it has tried the lock; it holds kLockHolderHeld when it got it.
inline constexpr char kLockHolderReady[] = "ready";
inline constexpr char kLockHolderHeld[] = "held";
// Made by the test to let the lock go.
inline constexpr char kLockHolderRelease[] = "release";
inline constexpr int kLockHolderMostMs = 20'000;
// What the holder says it does, in the lock file's words.
inline constexpr char kLockHolderDoing[] = "test hold";

// Waits (at most 10 s) until the backup folder's lock file below the current folder says
// something: a holder names itself there a moment after it takes the lock, and the tests of
// what waits for it want the name there from the waiter's first try.
inline void AwaitHolderWords() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        for (const char* lock : {"backups/.arcavex.lock", "BACKUPS/.arcavex.lock"}) {
            std::ifstream file(lock, std::ios::binary);
            if (file.peek() != std::ifstream::traits_type::eof()) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace testing_support
