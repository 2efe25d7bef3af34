#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz) and
# runs each for a bounded time (FUZZ_SECONDS, default 60) on a copy of its corpus. With FUZZ_MERGE=1 new
# inputs that widen the coverage are merged back into tests/fuzz/corpus. A failing input is kept in
# build-fuzz/findings and replayed once (scripts/replay-fuzz-findings.sh): one that fails again fails the
# run, with its bytes printed in base64 to become a file of the target's corpus (and so a regression
# test); one that does not is reported and does not fail the run. Every target is fuzzed either way.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
seconds="${FUZZ_SECONDS:-60}"

targets=(state knobfile svg updatereply settingsfile audioinput)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORO_SANITIZE=address -DZORO_FUZZ=ON \
    -DZORO_BUILD_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/zororeva-vevu-fuzz-}"

findings=build-fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export ZORO_JUCE_ASSERTIONS_LOG_ONLY=1
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for name in "${targets[@]}"; do
    fuzzer="build-fuzz/tests/fuzz/zororeva-vevu-fuzz-$name"
    work="build-fuzz/corpus/$name"
    log="build-fuzz/fuzz-$name.log"
    rm -rf "$work" && mkdir -p "$work" && cp -r "tests/fuzz/corpus/$name/." "$work/"
    earlier=$(ls "$findings")
    status=0
    "$fuzzer" "$work" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1 \
        -artifact_prefix="$findings/$name-" -print_final_stats=1 >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: ${executions:-0} executions in ${seconds} s, corpus $(ls "$work" | wc -l) inputs, exit $status"
    mapfile -t found < <(comm -13 <(echo "$earlier") <(ls "$findings") | grep . | sed "s|^|$findings/|")
    if [ "$status" -ne 0 ] || [ -z "$executions" ]; then
        grep -E 'ERROR|SUMMARY|runtime error|fuzz check failed|Test unit written' "$log" >&2 || tail -20 "$log" >&2
        if [ -z "$executions" ] || [ ${#found[@]} -eq 0 ]; then
            echo "fuzz $name: the fuzzer failed without a finding (log: $log)" >&2
            failed+=("$name")
        elif ! scripts/replay-fuzz-findings.sh "$fuzzer" "${found[@]}"; then
            failed+=("$name")
        fi
    fi
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
        "$fuzzer" -merge=1 "tests/fuzz/corpus/$name" "$work" >/dev/null 2>&1
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings that reproduce, or fuzzers that failed: ${failed[*]}" >&2
    exit 1
fi
