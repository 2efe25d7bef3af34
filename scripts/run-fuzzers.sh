#!/usr/bin/env bash
# Runs each libFuzzer target of the clang sanitizer build (build-asan, see scripts/configure-asan.sh) for
# a bounded time (FUZZ_SECONDS, default 60) on a copy of its corpus. With FUZZ_MERGE=1 new inputs that
# widen the coverage are merged back into tests/fuzz/corpus. A failing input fails the run and is kept in
# build-asan/fuzz-findings, to become a file of the target's corpus (and so a regression test).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
seconds="${FUZZ_SECONDS:-60}"

targets=(state knobfile svg updatereply)
[ -d build-asan ] || scripts/configure-asan.sh
cmake --build build-asan -j "$jobs" --target "${targets[@]/#/zororeva-vevu-fuzz-}"

findings=build-asan/fuzz-findings
mkdir -p "$findings"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for name in "${targets[@]}"; do
    fuzzer="build-asan/tests/fuzz/zororeva-vevu-fuzz-$name"
    work="build-asan/fuzz-corpus/$name"
    log="build-asan/fuzz-$name.log"
    rm -rf "$work" && mkdir -p "$work" && cp -r "tests/fuzz/corpus/$name/." "$work/"
    status=0
    "$fuzzer" "$work" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/$name-" -print_final_stats=1 >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: ${executions:-0} executions in ${seconds} s, corpus $(ls "$work" | wc -l) inputs, exit $status"
    if [ "$status" -ne 0 ] || [ -z "$executions" ]; then
        grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" >&2 || tail -20 "$log" >&2
        exit 1
    fi
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
        "$fuzzer" -merge=1 "tests/fuzz/corpus/$name" "$work" >/dev/null 2>&1
    fi
done
