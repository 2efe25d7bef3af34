#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz) and
# runs each for a bounded time (FUZZ_SECONDS, default 60) on a copy of its corpus. With FUZZ_MERGE=1 new
# inputs that widen the coverage are merged back into tests/fuzz/corpus. A failing input fails the run and
# is kept in build-fuzz/findings, to become a file of the target's corpus (and so a regression test).
# FUZZ_FINDINGS_FAIL=0 reports a new finding without failing (CI, where an input found for the first time
# goes to a person first; the corpus replay tests fail on every input that has been added).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
seconds="${FUZZ_SECONDS:-60}"

targets=(state knobfile svg updatereply settingsfile)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORO_SANITIZE=address -DZORO_FUZZ=ON \
    -DZORO_BUILD_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/zororeva-vevu-fuzz-}"

findings=build-fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export ZORO_JUCE_ASSERTIONS_LOG_ONLY=1
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for name in "${targets[@]}"; do
    fuzzer="build-fuzz/tests/fuzz/zororeva-vevu-fuzz-$name"
    work="build-fuzz/corpus/$name"
    log="build-fuzz/fuzz-$name.log"
    rm -rf "$work" && mkdir -p "$work" && cp -r "tests/fuzz/corpus/$name/." "$work/"
    status=0
    "$fuzzer" "$work" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1 \
        -artifact_prefix="$findings/$name-" -print_final_stats=1 >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: ${executions:-0} executions in ${seconds} s, corpus $(ls "$work" | wc -l) inputs, exit $status"
    if [ "$status" -ne 0 ] || [ -z "$executions" ]; then
        grep -E 'ERROR|SUMMARY|runtime error|fuzz check failed|Test unit written' "$log" >&2 || tail -20 "$log" >&2
        if [ "${FUZZ_FINDINGS_FAIL:-1}" = 1 ] || [ -z "$executions" ]; then
            exit 1
        fi
        echo "fuzz $name: FINDING kept in $findings (reported, not failing this run)" >&2
    fi
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
        "$fuzzer" -merge=1 "tests/fuzz/corpus/$name" "$work" >/dev/null 2>&1
    fi
done
