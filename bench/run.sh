#!/usr/bin/env bash
# Builds arcavex and the backup benchmark in release mode (as ./run builds the program) and runs
# the benchmark against build/arcavex. Arguments go to the benchmark (--only small, --runs 3,
# --scratch DIR, --wrap "perf record -g"). It reports; a missed target does not fail it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ARCAVEX_BENCH_BUILD:-$top/build}

# The build folder is shared with ./test, so its test setting is left as it is.
"$top/scripts/install-deps.sh" test
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DARCAVEX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target arcavex backup_bench
echo "machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB," \
     "$(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 {print $2}') scratch file system"
exec "$build/bench/backup_bench" --arcavex "$build/arcavex" "$@"
