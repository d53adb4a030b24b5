#!/usr/bin/env bash
# Builds the fuzz targets of the parsers of outside input (the TopSpeed reader, the
# command-line splitting, the INI reader and writer) with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz), and runs them for about a minute in all: half for
# the TopSpeed reader, a quarter for each of the others. Each starts from its seeds copied
# into a temporary corpus. Fails when a fuzzer finds a crash, a broken property, a leak, a
# hang or runaway memory; the reproducer is left in build-fuzz.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build-fuzz"
fixtures="$top/../shared/fixtures"
targets=(tps_reader_fuzzer command_line_fuzzer ini_file_fuzzer)

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DARCAVEX_BUILD_FUZZ=ON -DARCAVEX_SANITIZE=ON -DARCAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" --parallel "$(nproc)"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT

# fuzz NAME SECONDS MAX_LEN SEED_FILES...
fuzz() {
    local name=$1 seconds=$2 max_len=$3
    shift 3
    echo "== fuzzing: $name, ${seconds} s =="
    mkdir -p "$corpus/$name"
    cp "$@" "$corpus/$name"/
    "$build/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -max_len="$max_len" -artifact_prefix="$build/$name-" -print_final_stats=1 \
        "$corpus/$name"
}

# TopSpeed inputs are kept below 64 KiB so that each run stays quick; the larger seeds are cut.
fuzz tps_reader_fuzzer 30 65536 \
    "$fixtures"/tps/*.[tT][pP][sS] "$fixtures"/tps-unlabelled/*.[tT][pP][sS]
fuzz command_line_fuzzer 15 4096 "$top"/fuzz/seeds/command_line/*
fuzz ini_file_fuzzer 15 8192 "$top"/fuzz/seeds/ini/*
