#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for a bounded time (FUZZ_SECONDS, default 60) on a copy of its corpus. New inputs that widen the
# coverage are merged back into tests/fuzz/corpus only with FUZZ_MERGE=1; a crash fails the run and
# leaves its input in build-fuzz/findings for a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
seconds="${FUZZ_SECONDS:-60}"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORO_FUZZ=ON -DZORO_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null

targets=(state knobfile svg updatereply)
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/zororeva-vevu-fuzz-}"

mkdir -p build-fuzz/findings
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for name in "${targets[@]}"; do
    work="build-fuzz/corpus/$name"
    rm -rf "$work" && mkdir -p "$work"
    cp -r "tests/fuzz/corpus/$name/." "$work/"
    echo "== fuzzing $name for ${seconds}s"
    "build-fuzz/tests/fuzz/zororeva-vevu-fuzz-$name" "$work" -max_total_time="$seconds" -max_len=65536 \
        -timeout=10 -rss_limit_mb=4096 -artifact_prefix="build-fuzz/findings/$name-" -print_final_stats=1 2>&1 |
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY)' || true
    if ls "build-fuzz/findings/$name-"* >/dev/null 2>&1; then
        echo "fuzzing $name found a failing input: $(ls build-fuzz/findings/$name-*)" >&2
        exit 1
    fi
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
        "build-fuzz/tests/fuzz/zororeva-vevu-fuzz-$name" -merge=1 "tests/fuzz/corpus/$name" "$work" >/dev/null 2>&1
    fi
done
