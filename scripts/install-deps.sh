#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [test|windows|windows-screenshot]   ("test" adds what the
# tests and CI need, "windows" what the Windows cross-build, its tests and its package need,
# "windows-screenshot" that and what the Windows picture is taken with)
set -euo pipefail

# The window: Qt 6 Widgets (and its OpenGL headers, which Qt's CMake files look for), Qt's own
# Spanish texts, and Liberation Serif, the metric twin of "Times New Roman".
packages=(cmake g++ make pkg-config libsqlite3-dev libxxhash-dev qt6-base-dev libgl-dev
          qt6-translations-l10n fonts-liberation)
# The tests: GoogleTest, xxhsum (a reckoning of the versions' content hashes apart from ours),
# clang with its sanitizer and fuzzer runtimes, the time zones,
# clang-format and clang-tidy at the version the checks name, and Qt's private headers, through
# which the window's tests queue clicks as a display server does.
if [ "${1:-}" = "test" ]; then
    packages+=(libgtest-dev xxhash clang libclang-rt-14-dev tzdata clang-format-14 clang-tidy-14
               qt6-base-private-dev)
fi
# The Windows build: MinGW-w64 with POSIX threads, wine to run it with its own fonts (the
# window's glyphs: arrows, check marks) and Liberation Serif, a virtual X server for the windows
# of its tests, dpkg-dev and tcl to make SQLite's amalgamation from its source package,
# GoogleTest's sources, xxHash's header (compiled inline into the program), zip for the package.
if [ "${1:-}" = "windows" ] || [ "${1:-}" = "windows-screenshot" ]; then
    packages=(cmake make g++ g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64
              fonts-wine fonts-liberation xvfb dpkg-dev tcl googletest libsqlite3-dev libxxhash-dev
              tzdata zip)
fi
# The Windows picture: xdotool finds the window, ImageMagick's import takes it.
if [ "${1:-}" = "windows-screenshot" ]; then
    packages+=(xdotool imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
else
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
