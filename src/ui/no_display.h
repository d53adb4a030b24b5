// What either face says on standard error, and the exit status it ends with, when the window
// cannot show because there is no display to show it on.
#pragma once

namespace ui {

inline constexpr char kNoDisplayLine[] =
    "arcavex: the window needs a display and none was found; \"arcavex /BACKUP\" runs the "
    "unattended backup pass without one\n";
inline constexpr int kNoDisplayStatus = 2;

}  // namespace ui
