// What a long operation of the engine (a backup pass, a pruning, a restore of every file)
// tells its caller as it goes, so that a window can show how far it is. The engine knows
// nothing of how it is shown; a caller that wants nothing passes an empty callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/file_system.h"

namespace backup {

struct Progress {
    std::int64_t files_done = 0;        // watched files dealt with so far
    std::int64_t files_to_examine = 0;  // all of them, as counted when the operation began
    std::string_view copying;           // the file being copied now; empty between copies
    // The operation waits for another program that holds the backup folder; told at every
    // try of the lock while it waits (platform::kWaitPollInterval), it goes on by itself once
    // that program is done.
    bool waiting_for_lock = false;
    // While it waits: who holds the lock, in the holder's words ("arcavex (process 4242 on
    // PC-ANA, since 2026-12-21 10:34:05): backup pass"); empty while they say nothing.
    std::string_view lock_holder = {};
    // While it waits: gives the wait up. The operation then ends without having run, and says
    // so with the holder's name (a pass in PassResult::unfinished, the others in their Status).
    void StopWaiting() const {
        if (stop_waiting != nullptr) *stop_waiting = true;
    }
    bool* stop_waiting = nullptr;  // set by the operation while it waits, for StopWaiting
    // Of the file being copied, once its copy has run for a while: the bytes written so far
    // and those it holds (told every few MiB of a long copy; both 0 until then and between
    // copies).
    std::uint64_t bytes_copied = 0;
    std::uint64_t bytes_to_copy = 0;
};

// Called on the operation's own thread, between its steps; the view in `copying` lives only
// for the call.
using ProgressCallback = std::function<void(const Progress&)>;

// Tells `callback`, when there is one.
inline void Report(const ProgressCallback& callback, const Progress& progress) {
    if (callback) callback(progress);
}

// The hook of a copy (platform::CopyProgress) that tells `callback` of its bytes through `told`,
// which names the file; none without a callback, so that nobody's copy is cut into steps.
// Both must outlive the copy.
inline platform::CopyProgress TellingBytes(const ProgressCallback& callback, Progress& told) {
    if (!callback) return {};
    return [&callback, &told](std::uint64_t copied, std::uint64_t total) {
        told.bytes_copied = copied;
        told.bytes_to_copy = total;
        callback(told);
    };
}

}  // namespace backup
