#!/usr/bin/env bash
# Renders the Windows main window under wine, on a display of its own, over the sample
# catalogue that scripts/screenshot.sh shows (files of C:\PROYECTOS), to
# docs/main-window-windows.png (or to the file given), the picture the README shows beside the
# Linux one. The build's window_screenshot.exe fills the sample catalogue into the working
# folder it is given and opens the window over it; this script takes the window alone, frame
# and all, once it is drawn.
# Usage: scripts/screenshot-windows.sh [OUTPUT.png]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${ARCAVEX_SCREENSHOT_BUILD:-$top/build-windows}")
output=$(realpath -m "${1:-$top/docs/main-window-windows.png}")
title="Quelvar - Tivasco"

"$top/scripts/install-deps.sh" windows-screenshot
"$top/scripts/build-windows.sh" --configure-only "$build"
cmake --build "$build" --parallel "$(nproc)" --target window_screenshot

# A prefix apart from the tests', so that a test run at the same time keeps its wine server.
. "$top/scripts/wine-session.sh"
wine_session_start "$build/wineprefix-screenshot"
work=$(mktemp -d)
trap 'wine_session_stop; rm -rf "$work"' EXIT
mkdir "$work/folder" "$work/folder/backups"
(cd "$work/folder" && exec wine "$build/tests/window_screenshot.exe" "Z:$work/folder") &
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || true
if [ -z "$window" ]; then
    echo "screenshot-windows.sh: no window \"$title\" appeared" >&2
    exit 1
fi

# The window is drawn once two pictures taken a moment apart are the same.
import -window "$window" "$work/last.ppm"
for _ in $(seq 50); do
    sleep 0.2
    import -window "$window" "$work/this.ppm"
    if cmp -s "$work/last.ppm" "$work/this.ppm"; then
        break
    fi
    mv "$work/this.ppm" "$work/last.ppm"
done
if [ ! -f "$work/this.ppm" ]; then
    echo "screenshot-windows.sh: the window did not settle" >&2
    exit 1
fi
# No time stamps in the file, so that it changes only when the window does.
convert "$work/this.ppm" -strip -define png:exclude-chunks=date,time "$output"
echo "wrote $output"
