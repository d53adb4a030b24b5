// Holds the backup folder's operations lock as another arcavex's operation would, for the
// tests of what waits for it: lock_holder_tool FOLDER MOST_MS. It takes the lock of the backup
// folder below the current folder without waiting, says whether it got it in FOLDER/ready, and
// keeps it until FOLDER/release appears or MOST_MS milliseconds have passed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/operation_lock.h"
#include "support/lock_holder.h"

namespace {

bool Exists(const std::string& file) { return std::ifstream(file).is_open(); }

// Written whole under another name first, so that the test never reads half of it.
void Tell(const std::string& folder, const char* text) {
    const std::string part = folder + "/ready.part";
    std::ofstream(part, std::ios::binary) << text;
    const std::string ready = folder + "/" + testing_support::kLockHolderReady;
    std::rename(part.c_str(), ready.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string folder = argv[1];
    const auto most = std::chrono::milliseconds(std::atoi(argv[2]));
    // Held by someone else: this one does not wait for it.
    const auto lock = platform::OperationLock::Take(
        ".\\BACKUPS\\", testing_support::kLockHolderDoing, [&folder](const std::string&) {
            Tell(folder, "not held");
            std::exit(1);
            return false;
        });
    if (lock->held()) testing_support::AwaitHolderWords();
    Tell(folder, lock->held() ? testing_support::kLockHolderHeld : "not held");
    const std::string release = folder + "/" + testing_support::kLockHolderRelease;
    const auto until = std::chrono::steady_clock::now() + most;
    while (!Exists(release) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}
