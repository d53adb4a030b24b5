#!/usr/bin/env bash
# Runs clang-tidy 14 with the tree's .clang-tidy over the project's own sources (src/, tests/,
# bench/, fuzz/ and their headers; not generated files, SQLite or GoogleTest), as each was
# compiled in the given build folders, and fails on any finding. Each folder must hold the
# compile_commands.json of a finished build (the window's generated headers are read). A file
# compiled in several folders is checked as the first of them compiled it, or in each when it
# has lines for Windows alone. A folder cross-built for Windows is checked for that target with
# its compiler's C++ library, so that the Windows-only files are read as they are built.
# Usage: scripts/check-tidy.sh BUILD_FOLDER...
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tidy=clang-tidy-14
command -v "$tidy" >/dev/null || { echo "$tidy is missing (scripts/install-deps.sh test)"; exit 1; }
[ $# -gt 0 ] || { echo "usage: $0 BUILD_FOLDER..."; exit 2; }

own="^$top/(src|tests|bench|fuzz)/"
export tidy own

# Checks one file; prints its findings only when there are some, all at once, so that the runs
# side by side do not mix their lines.
tidy_one() {
    local build=$1 target_args=$2 file=$3 output
    # The compiler's own warnings are the builds' to judge (a CI build makes them errors, and
    # clang does not know all of GCC's): here only the list of .clang-tidy counts.
    local args=(-p "$build" --quiet --header-filter="$own" --extra-arg=-Wno-error)
    for arg in $target_args; do args+=(--extra-arg="$arg"); done
    if ! output=$("$tidy" "${args[@]}" "$file" 2>&1); then
        printf '%s\n' "$output" | grep -v ' warnings\? generated\.$'
        return 1
    fi
}
export -f tidy_one

seen=$(mktemp)
trap 'rm -f "$seen"' EXIT
status=0
for build in "$@"; do
    build=$(realpath "$build")
    database=$build/compile_commands.json
    [ -f "$database" ] || { echo "no $database: configure and build there first"; exit 1; }
    # A cross-build names its target in its compiler: x86_64-w64-mingw32-g++-posix.
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' \
               "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
    target=""
    target_args=""
    case "$(basename "$compiler")" in
        *-w64-mingw32-*)
            target=$(basename "$compiler" | sed 's/-g++.*//')
            # clang finds no libstdc++ of Debian's MinGW (its folder is named 12-posix, not a
            # version): the cross compiler names its own C++ header folders.
            target_args="--target=$target -nostdinc++"
            for folder in $("$compiler" -xc++ -E -v /dev/null 2>&1 |
                            sed -n '/<\.\.\.> search starts/,/End of search/p' | grep '/c++'); do
                target_args+=" -isystem$folder"
            done
            ;;
    esac
    all=$(grep -o '"file": "[^"]*"' "$database" | sed 's/^"file": "//; s/"$//' |
          grep -E "$own" | sort -u || true)
    [ -n "$all" ] || continue
    # Files with lines for Windows alone are checked again as each folder compiled them.
    files=$( (comm -23 - "$seen" <<<"$all"
              comm -12 - "$seen" <<<"$all" | xargs -r -d '\n' grep -l '_WIN32' || true) | sort)
    [ -n "$files" ] || continue
    echo "clang-tidy: $(echo "$files" | wc -l) files of $build${target:+ (for $target)}"
    printf '%s\n' "$files" |
        xargs -d '\n' -n 1 -P "$(nproc)" bash -c 'tidy_one "$@"' tidy_one "$build" "$target_args" ||
        status=1
    sort -u -o "$seen" - "$seen" <<<"$all"
done
[ $status -eq 0 ] || echo "clang-tidy found the above (fix them, or NOLINT with the reason)"
exit $status
