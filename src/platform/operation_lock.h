// What keeps the operations that write one backup folder (backup passes, prunings, restores)
// from interleaving, whichever program runs them, and what lets the next operation finish the
// work of one that died: a lock on a file in the folder, held for the whole operation, and an
// intent journal beside it.
//
//   ".arcavex.lock"      a lock over the whole file (fcntl F_OFD_SETLK on Linux, LockFileEx on
//                        Windows); the system releases it when its holder ends, however it ends
//   ".arcavex.journal"   records an operation notes before it publishes anything; it removes
//                        the file when it ends cleanly, so one found by the next holder of the
//                        lock was left by an operation that did not
//
// Both names start with "." so that no listing takes them for versions. Paths are catalogue
// paths of the folder (".\BACKUPS\"), resolved ignoring letter case. Not thread-safe; no call
// throws.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace platform {

namespace internal {
class DelayedLockText;
}  // namespace internal

// Told at every try of the lock while another operation holds it, with what the lock file says
// of its holder (HolderFromLockText; empty while it says nothing), so that a window can repaint and
// show it meanwhile. It returns whether to go on waiting.
using WaitNotice = std::function<bool(const std::string& holder)>;

// How long a waiting operation sleeps between two tries of the lock.
inline constexpr std::chrono::milliseconds kWaitPollInterval{50};

// How long an operation holds the lock before the lock file names it. One that ends sooner (a
// pass that finds nothing to do) leaves the file as it found it; one that hangs is named.
inline constexpr std::chrono::milliseconds kHolderWordsDelay{1000};

class OperationLock {
public:
    // Takes the lock of `folder`, waiting while another operation holds it for as long as
    // `waiting` (called before each sleep of kWaitPollInterval) answers true; none waits without
    // end. Once held for kHolderWordsDelay, the lock file says who holds it: the program, its
    // process id, the machine, since when, and `doing` ("backup pass"). A wait that `waiting` ends
    // takes no lock, and `refusal()` is StatusKind::kBusy naming the holder. Where no lock can be
    // had (the folder is missing, the file system is mounted read-only or keeps no locks) the
    // operation goes on without one, as it could write nothing there that another program might
    // tear. Where the folder is there but its lock file cannot be opened for writing (another
    // user's file, a read-only one, a full disk, a link or anything but a plain file of its own at
    // its name, which is never followed), another program may be writing the folder: the operation
    // must not run, and `refusal()` says why.
    static std::unique_ptr<OperationLock> Take(std::string_view folder, std::string_view doing,
                                               const WaitNotice& waiting);
    ~OperationLock();  // releases the lock
    OperationLock(const OperationLock&) = delete;
    OperationLock& operator=(const OperationLock&) = delete;

    // True when the lock is held: no other operation on the folder runs until this goes away.
    bool held() const { return handle_ != kNoLock; }

    // Ok, or why the operation must not run at all (see Take).
    const Status& refusal() const { return refusal_; }

    // Who held the lock when the wait for it was given up (HolderFromLockText); empty otherwise.
    const std::string& holder() const { return holder_; }

private:
    static constexpr std::intptr_t kNoLock = -1;
    explicit OperationLock(std::intptr_t handle, Status refusal = Status::Ok());
    // No lock, and why not (Ok: there is none to be had).
    static std::unique_ptr<OperationLock> Refused(Status why);
    std::intptr_t handle_;  // the system's handle of the open lock file
    Status refusal_;
    std::string holder_;
    // The holder's words, written once the lock has been held for kHolderWordsDelay.
    std::unique_ptr<internal::DelayedLockText> words_;
};

// What a lock file's words say of its holder, as the holder wrote them: "arcavex (process 4242
// on PC-ANA, since 2026-12-21 10:34:05): backup pass". One line of at most kMostHolderBytes,
// control characters shown as "?", as anyone who can write the folder can write them.
inline constexpr std::size_t kMostHolderBytes = 300;
std::string HolderFromLockText(std::string_view text);

class AppendingFile;

// The intent journal of a folder: records of text fields, each durable on disk before Append
// returns. Only the holder of the folder's OperationLock may use it. A link at its name is
// never followed: it reads as no journal, and the first Append replaces it with a journal.
class IntentJournal {
public:
    explicit IntentJournal(std::string_view folder);
    ~IntentJournal();
    IntentJournal(const IntentJournal&) = delete;
    IntentJournal& operator=(const IntentJournal&) = delete;

    using Record = std::vector<std::string>;

    // The records of a journal left at the folder, in the order written; a record torn by a
    // crash while it was written (it was never acted on) is left out. None when there is no
    // journal.
    std::vector<Record> LeftBehind() const;

    // Appends a record and flushes it (the folder too, when this creates the file), so that
    // whatever is done after it returns is known to the next operation should this one die.
    Status Append(const Record& record);

    // Removes the journal: everything it announced, and every record left before, is done.
    void Remove();

private:
    // Reads the whole records into `records` (when given); returns the bytes they take.
    std::size_t ReadRecords(std::vector<Record>* records) const;

    std::string native_path_;
    // Open once the first record of this operation is written.
    std::unique_ptr<AppendingFile> file_;
};

// The start of the names of this process's temporaries (".arcavex-<process id>-").
std::string TemporaryNamePrefix();

// The start of the names of the temporaries this process's copies make: TemporaryNamePrefix(),
// "copy" and 8 hexadecimal digits fixed for the process, then "-". So it is never that of
// another process's copies, even one that got the same process id, nor that of this process's
// other temporaries (a new catalogue file, the INI file's rewrite), which are made outside the
// operations that hold the lock. A copy's temporary adds 16 hexadecimal digits and ".tmp".
std::string CopyTemporaryPrefix();
std::string CopyTemporaryName();

// Whether `prefix` has CopyTemporaryPrefix()'s form (of any process), and whether `name` is
// that of a copy's temporary (such a prefix, 16 hexadecimal digits, ".tmp").
bool IsCopyTemporaryPrefix(std::string_view prefix);
bool IsCopyTemporaryName(std::string_view name);

// Removes the files directly in the native folder whose names are those of copy temporaries
// with `prefix` (a CopyTemporaryPrefix() of some process; the prefix, 16 hexadecimal digits,
// ".tmp"): the temporaries of copies an ended process left behind. Reads the folder once. A
// prefix not of CopyTemporaryPrefix()'s form removes nothing, whatever a journal says.
void RemoveCopyTemporaries(const std::string& native_folder, std::string_view prefix);

}  // namespace platform
