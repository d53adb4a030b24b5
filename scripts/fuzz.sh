#!/usr/bin/env bash
# Builds the TopSpeed reader's fuzz target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz) and runs it for about a minute, seeded with the
# sample files copied into a temporary corpus. Fails when the fuzzer finds a crash, a leak, a
# hang or runaway memory; the reproducer is left in build-fuzz.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build-fuzz"
fixtures="$top/../shared/fixtures"

echo "== fuzzing the TopSpeed reader =="
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DARCAVEX_BUILD_FUZZ=ON -DARCAVEX_SANITIZE=ON -DARCAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tps_reader_fuzzer --parallel "$(nproc)"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$fixtures"/tps/*.[tT][pP][sS] "$fixtures"/tps-unlabelled/*.[tT][pP][sS] "$corpus"/

# Inputs are kept below 64 KiB so that each run stays quick; the larger seeds are cut.
"$build/tps_reader_fuzzer" -max_total_time=60 -rss_limit_mb=2048 -timeout=10 \
    -max_len=65536 -artifact_prefix="$build/" -print_final_stats=1 "$corpus"
