#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format 14 makes of it with the
# tree's .clang-format, naming each such file. Fix with: clang-format-14 -i FILE...
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format=clang-format-14
command -v "$format" >/dev/null || { echo "$format is missing (scripts/install-deps.sh test)"; exit 1; }

# Prints the name of each file given whose formatted text differs from its own.
differing() {
    for file in "$@"; do
        "$format" --style=file "$file" | cmp -s - "$file" || echo "$file"
    done
}
export -f differing
export format

differ=$(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
         xargs -0 -n 20 -P "$(nproc)" bash -c 'differing "$@"' differing | sort)
if [ -n "$differ" ]; then
    echo "not formatted with .clang-format (clang-format-14 -i FILE...):"
    echo "$differ" | sed 's/^/  /'
    exit 1
fi
