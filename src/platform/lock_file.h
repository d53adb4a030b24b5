// The system's side of the operations lock: a lock over a whole file that the system lets go
// of when its holder ends, however it ends.
#pragma once

#include <cstdint>
#include <string>

namespace platform::internal {

inline constexpr std::intptr_t kNoHandle = -1;

// Opens the lock file for writing, creating it when missing; kNoHandle when it cannot. Then
// `refusal` is left empty when there is nothing to keep out (no folder, a file system nobody
// can write), and otherwise says why the file could not be opened (another user's file, a
// read-only one, a full disk): another program may be writing the folder.
std::intptr_t OpenLockFile(const std::string& native_path, std::string& refusal);

enum class LockTry { kTaken, kHeldElsewhere, kUnavailable };

// One try, without waiting, of the lock over the whole file.
LockTry TryLockWholeFile(std::intptr_t handle);

// Closes the file, and with it the lock.
void CloseLockFile(std::intptr_t handle);

}  // namespace platform::internal
