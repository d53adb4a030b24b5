#!/usr/bin/env bash
# Renders the main window offscreen over a small sample catalogue to docs/main-window.png
# (or to the file given), the picture the README shows.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ARCAVEX_SCREENSHOT_BUILD:-$top/build}
output=${1:-$top/docs/main-window.png}

"$top/scripts/install-deps.sh" test
cmake -S "$top" -B "$build" -DARCAVEX_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target window_screenshot
QT_QPA_PLATFORM=offscreen "$build/tests/window_screenshot" "$output"
echo "wrote $output"
