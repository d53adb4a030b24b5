#!/usr/bin/env bash
# Cross-builds arcavex for 64-bit Windows (arcavex.exe with its Win32 window and the
# unattended /BACKUP, arcavex-tps.exe, the window's benchmark and the test suites) with
# Debian's MinGW-w64, and runs the tests through wine, on a display of their own (Xvfb).
# SQLite's amalgamation is made from Debian's own source package of sqlite3, fetched through an
# apt configuration of the build's own (the machine's apt state is left alone); GoogleTest is
# built from Debian's googletest sources.
# Usage: scripts/build-windows.sh [--configure-only] [build folder]   (default: build-windows)
# --configure-only installs, fetches and configures, and builds nothing (for the scripts that
# build a few targets of their own).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
configure_only=false
if [ "${1:-}" = "--configure-only" ]; then
    configure_only=true
    shift
fi
build=$(realpath -m "${1:-$top/build-windows}")
jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

"$top/scripts/install-deps.sh" windows

# SQLite: the source package of the sqlite3 this machine has installed, its patches applied.
sources=$build/sources
amalgamation=$sources/sqlite3
if [ ! -f "$amalgamation/sqlite3.c" ]; then
    apt_dir=$build/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$sources"
    . /etc/os-release
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian $VERSION_CODENAME main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $VERSION_CODENAME-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $VERSION_CODENAME-security main
LIST
    apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
                 -o "Dir::Etc::SourceParts=$apt_dir/parts"
                 -o "Dir::State::Lists=$apt_dir/lists"
                 -o "Dir::Cache=$apt_dir/cache"
                 -o Debug::NoLocking=1)
    apt-get "${apt_options[@]}" -q update >/dev/null
    # The version of the installed libsqlite3-dev, so that both builds use the same SQLite.
    version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev)
    rm -rf "$sources/unpacked" "$sources"/sqlite3_*
    if ! (cd "$sources" && apt-get "${apt_options[@]}" -q source --download-only \
              "sqlite3=$version" >/dev/null); then
        echo "build-windows.sh: cannot fetch the source package sqlite3 $version" >&2
        exit 1
    fi
    # apt checked the files against the signed index; dpkg-source has no key of its own.
    (cd "$sources" && dpkg-source -q -x sqlite3_*.dsc unpacked >/dev/null 2>&1)
    (cd "$sources/unpacked" && ./configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
    mkdir -p "$amalgamation"
    cp "$sources/unpacked/sqlite3.c" "$sources/unpacked/sqlite3.h" "$amalgamation/"
    rm -rf "$sources/unpacked"
fi

cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCAVEX_WERROR="$werror" -DARCAVEX_BUILD_WINDOW=ON \
    -DARCAVEX_BUILD_BENCH=ON -DARCAVEX_BUILD_TESTS=ON \
    -DARCAVEX_SQLITE_AMALGAMATION="$amalgamation" -DARCAVEX_GTEST_SOURCE=/usr/src/googletest \
    -DARCAVEX_XXHASH_HEADER=/usr/include/xxhash.h \
    >/dev/null
if "$configure_only"; then
    exit 0
fi
cmake --build "$build" --parallel "$jobs"

# A wine of the build's own, with a display of its own for the tests that make windows.
. "$top/scripts/wine-session.sh"
wine_session_start "$build/wineprefix"
(cd "$build" && ctest --output-on-failure --parallel "$jobs")
