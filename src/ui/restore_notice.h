// The one notice with which the window ends a restore that did not do everything: how many
// files were not restored, each with why in Spanish, so that the user knows which working files
// still hold what they held. A file restored after its state was kept as a version needs no
// word here: its version is in the history list, where one "Restaurar Uno" undoes the restore.
#pragma once

#include <cstddef>
#include <string>

#include "restore/restore.h"

namespace ui {

// The notice's title.
inline constexpr char kRestoreNoticeTitle[] = "Restauración incompleta";

// The notice's text, lines joined with '\n'; empty when the restore did everything it had to
// (files never copied have nothing to restore and are not named). A restore that did not run
// at all (RestoreResult::refusal) is the window's "not run" notice, not this one. At most
// kMostRestoredFilesNamed files are named; the rest are counted.
std::string RestoreNoticeText(const restore::RestoreResult& result);
inline constexpr std::size_t kMostRestoredFilesNamed = 20;

// Why one file was not restored, in a few Spanish words ("está en uso por otro programa").
std::string NotRestoredReason(const restore::FileRestore& file);

}  // namespace ui
