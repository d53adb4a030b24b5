// The one notice with which the window ends a pass that did not store every changed file: how
// many files were not stored and why, each with its reason, and how many were stored without
// the disk confirming that they are on it.
#pragma once

#include <QString>

#include "backup/backup.h"

namespace ui {

// The notice's title.
inline constexpr char kPassNoticeTitle[] = "Copia incompleta";

// The notice's text; empty when the pass stored every changed file. At most kMostFilesNamed
// files are named in each part; the rest are counted.
QString PassNoticeText(const backup::PassResult& result);
inline constexpr int kMostFilesNamed = 20;

}  // namespace ui
