// The system's side of the operations lock: a lock over a whole file that the system lets go
// of when its holder ends, however it ends, and the few words the holder writes into the file
// to say who it is.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::internal {

inline constexpr std::intptr_t kNoHandle = -1;

// Opens the lock file for reading and writing, creating it when missing, without following a
// link at its name; kNoHandle when it cannot. Then `refusal` is left empty when there is
// nothing to keep out (no folder, a file system nobody can write), and otherwise says why the
// file could not be opened (another user's file, a read-only one, a full disk, or something
// other than a plain file of its own at the name: a symbolic link, a folder, a file with
// further names): another program may be writing the folder.
std::intptr_t OpenLockFile(const std::string& native_path, std::string& refusal);

enum class LockTry { kTaken, kHeldElsewhere, kUnavailable };

// One try, without waiting, of the lock over the whole file.
LockTry TryLockWholeFile(std::intptr_t handle);

// Replaces what the file says with `text` (its holder's words; empty when it lets go).
void WriteLockText(std::intptr_t handle, std::string_view text);

// What the file says, at most `most` bytes of it; empty when it cannot be read.
std::string ReadLockText(std::intptr_t handle, std::size_t most);

// What a holder writes into a lock file once it holds it: the program, its process id, the
// machine, since when (local time), and `doing`.
std::string HolderWords(std::string_view doing);

// Closes the file, and with it the lock.
void CloseLockFile(std::intptr_t handle);

// Writes `text` over the lock file's words `delay` after it is made, on a thread of its own, so
// also while its maker hangs in a call, unless End comes first. Waited for with the system's own
// calls: MinGW's condition variables can miss a wake-up under load.
class DelayedLockText {
public:
    DelayedLockText(std::intptr_t handle, std::string text, std::chrono::milliseconds delay);
    ~DelayedLockText();  // End
    DelayedLockText(const DelayedLockText&) = delete;
    DelayedLockText& operator=(const DelayedLockText&) = delete;

    // Ends the wait, and the thread; true when the text had been written.
    bool End();

    struct Wait;  // this system's thread and what ends its wait

private:
    std::unique_ptr<Wait> wait_;
};

}  // namespace platform::internal
