// Change notification for folders: the system tells which names in a watched folder were
// written, created, renamed or removed (inotify on Linux, ReadDirectoryChangesW on Windows),
// and a request to stop (SIGTERM or SIGINT; on Windows Ctrl+C, Ctrl+Break, the console's close,
// log off and shut down) ends a wait as an event of its own.
//
// A watcher makes the stop requests its own for its whole life: on POSIX it blocks SIGTERM and
// SIGINT, so that one arriving in the middle of a copy waits for the next Wait; on Windows its
// console handler holds a close, log off or shut down back until the watcher is gone (the
// system gives a console program a few seconds for that). Only one watcher at a time.
// Paths are native folders. Not thread-safe; no call throws.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

struct FolderEvents {
    struct Change {
        std::string folder;  // as given to Watch
        std::string name;    // the name in that folder that changed
    };
    std::vector<Change> changes;
    // The system dropped changes (its queue overflowed, a folder watched was removed or
    // renamed): what changed meanwhile is unknown.
    bool lost = false;
    bool stop = false;  // a request to stop came
};

// The file whose changes are those of `native_path`: the path itself, or for a symbolic link the
// file at the end of its chain of links, whose folder is the one to watch as well.
std::string FileBehindLinks(const std::string& native_path);

class FolderWatcher {
public:
    // Where the system gives no change notification at all, every Watch fails; stop requests
    // still end a Wait.
    static std::unique_ptr<FolderWatcher> New();
    virtual ~FolderWatcher() = default;

    // Starts watching `native_folder`; fails when the system refuses (a folder it cannot
    // watch, its limit of watches reached) or would not tell every change (a network share).
    // Watching a folder twice is watching it once.
    virtual Status Watch(const std::string& native_folder) = 0;
    virtual void Unwatch(const std::string& native_folder) = 0;

    // Waits up to `timeout` (without end when none) for changes or a stop request, and returns
    // what came; nothing when the time ran out.
    virtual FolderEvents Wait(std::optional<std::chrono::milliseconds> timeout) = 0;

    // Whether a stop request came, without waiting; once it came, always true.
    virtual bool StopRequested() = 0;
};

}  // namespace platform
