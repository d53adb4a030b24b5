// The upkeep of the watched files, by hand from the window: adding the files chosen in a file
// dialog to ARCHIVOS and removing one from it. Each write is its own short transaction and takes
// no lock of the backup folder (a pass's scans step over rows deleted meanwhile). Nothing is
// shown or logged: a failing add or delete leaves the table as it was. ARCHIVOS is used as the
// caller holds it open (the main window does). Single-threaded; no call throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/tables.h"

namespace restore {

// Adds each chosen path, in order, as AddWatchedFile does. The paths are those a file dialog
// gives, of up to 260 characters each; an empty list adds nothing.
void AddChosenFiles(catalogue::Catalogue& catalogue, const std::vector<std::string>& chosen_paths);

// Adds a watched file unless ARC:INDICE already finds the path as given (letter case and
// trailing blanks ignored, leading blanks counted). The new row holds the path left-justified
// and upper-cased, size 0, date 0 and the empty time, which mark a file never copied; it is
// added with a plain Add, and an add that fails leaves the table as it was.
void AddWatchedFile(catalogue::Catalogue& catalogue, std::string_view path);

// Deletes the first ARCHIVOS row, in stored order, whose ARC:ARCHIVO equals `name` (trailing
// blanks ignored, letter case counted). Nothing else goes: the file's history rows, its
// stored copies and the working file stay. No name (an empty files list) removes nothing.
void RemoveSelectedFile(catalogue::Catalogue& catalogue, const std::optional<std::string>& name);

}  // namespace restore
