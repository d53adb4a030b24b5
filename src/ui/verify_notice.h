// The one notice with which the window ends "Verificar copias": that every version is good,
// or each problem found (what is wrong, the version, the watched file it is a version of), or
// why the check did not run or did not see every version.
#pragma once

#include <string>

#include "backup/verify.h"
#include "ui/window_texts.h"

namespace ui {

inline constexpr char kVerifyNoticeTitle[] = "Verificación de copias";

// `holder`: who held the backup folder when the wait for it was given up (empty otherwise).
Notice VerifyNotice(const backup::VerifyResult& result, const std::string& holder);

}  // namespace ui
