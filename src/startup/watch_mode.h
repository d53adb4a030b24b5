// The resident run, "arcavex /WATCH": it stores a version of a watched file moments after the
// file changed, until it is asked to stop (docs/design.md, "The resident mode").
//
// It watches the folders of the watched files and the catalogue's ARCHIVOS (so that files
// added or removed meanwhile are watched or let go of), waits until a changed file has been
// quiet for the settle time (startup/watch_settings.h), then runs the unattended pass over
// those files only (backup::RunUnattendedBackupOf): the same copy, history row, pruning and
// wait for the backup folder's lock as /BACKUP. Where the system's change notification cannot
// be trusted (refused, a network share, changes lost) it looks at sizes and times instead and
// says so once. It runs one pass over every watched file at its start and after changes were
// lost. Its messages go to the report and "ABCError.Log", as those of /BACKUP.
#pragma once

#include <ostream>

#include "startup/session.h"

namespace startup {

// The exit status of a /WATCH started where another one already runs.
inline constexpr int kAlreadyWatchedExitStatus = 4;

// Runs until a stop request (platform::FolderWatcher) and returns 0, having finished the copy
// in hand; or refuses to start when another /WATCH holds the working folder's claim
// (platform::ResidentClaim), saying who, and returns kAlreadyWatchedExitStatus.
int RunWatch(Session& session, std::ostream& report);

}  // namespace startup
