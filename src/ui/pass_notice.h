// The one notice with which the window ends a pass that did not store every changed file: how
// many files were not stored and why, each with its reason in Spanish, and how many were stored
// without the disk confirming that they are on it; and why an operation did not run at all.
#pragma once

#include <optional>
#include <string>

#include "backup/backup.h"
#include "platform/status.h"
#include "ui/window_texts.h"

namespace ui {

// At most this many files are named in each part of the notice; the rest are counted.
inline constexpr int kMostFilesNamed = 20;

// Why an operation did nothing: the backup folder's lock file `lock_path` could not be opened
// for writing, so another arcavex operation could not be kept out.
std::string LockRefusalText(const std::string& lock_path);

// Why an operation did nothing: another program held the backup folder and the wait for it was
// given up; `holder` is who that was, in its own words (empty when it said nothing).
std::string StoppedWaitText(const std::string& holder);

// Why an operation that returned `refusal` (not ok) did nothing: a wait given up (kBusy), with
// `holder` as the progress window last showed it, or a lock file that could not be opened.
std::string RefusalText(const platform::Status& refusal, const std::string& holder);

// The notice "Copia incompleta"; none when the pass stored every changed file.
std::optional<Notice> PassNotice(const backup::PassResult& result);

}  // namespace ui
