#!/usr/bin/env bash
# Fails when a tracked text file has trailing blanks or lacks a final newline.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
status=0
while IFS= read -r file; do
    case "$file" in *.md) continue ;; esac
    grep -Iq . "$file" 2>/dev/null || continue   # skip binary and empty files
    if grep -nE '[[:blank:]]+$' "$file" >/dev/null; then
        echo "trailing blanks: $file"; status=1
    fi
    if [ -n "$(tail -c1 "$file")" ]; then
        echo "no final newline: $file"; status=1
    fi
done < <(git ls-files)
exit $status
