// Holds the backup folder's operations lock as another arcavex's operation would, for the
// tests of what waits for it: lock_holder_tool FOLDER MOST_MS. It takes the lock of the backup
// folder below the current folder without waiting, says whether it got it in FOLDER/ready, and
// keeps it until FOLDER/release appears or MOST_MS milliseconds have passed.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/operation_lock.h"
#include "support/lock_holder.h"

namespace {

// Written whole under another name first, so that the test never reads half of it.
void Tell(const std::filesystem::path& folder, const char* text) {
    const std::filesystem::path part = folder / "ready.part";
    std::ofstream(part, std::ios::binary) << text;
    std::filesystem::rename(part, folder / testing_support::kLockHolderReady);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::filesystem::path folder = argv[1];
    const auto most = std::chrono::milliseconds(std::atoi(argv[2]));
    // Held by someone else: this one does not wait for it.
    const auto lock = platform::OperationLock::Take(".\\BACKUPS\\", [&folder] {
        Tell(folder, "not held");
        std::exit(1);
    });
    Tell(folder, lock->held() ? testing_support::kLockHolderHeld : "not held");
    const auto until = std::chrono::steady_clock::now() + most;
    while (!std::filesystem::exists(folder / testing_support::kLockHolderRelease) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}
