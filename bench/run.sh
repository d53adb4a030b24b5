#!/usr/bin/env bash
# Builds arcavex and the backup benchmarks in release mode (as ./run builds the program) and runs
# the pass benchmark against build/arcavex, then the one of a file's history among 1,000,000
# rows. Arguments go to the pass benchmark (--only aged, --runs 3, --scratch DIR, --keep,
# --wrap "perf record -g"). It reports; a missed target does not fail it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ARCAVEX_BENCH_BUILD:-$top/build}

# The build folder is shared with ./test, so its test setting is left as it is.
"$top/scripts/install-deps.sh" test
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DARCAVEX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target arcavex backup_bench history_bench
echo "machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB," \
     "$(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 {print $2}') scratch file system"
"$build/bench/backup_bench" --arcavex "$build/arcavex" "$@"
exec "$build/bench/history_bench"
