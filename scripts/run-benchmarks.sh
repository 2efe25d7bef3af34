#!/usr/bin/env bash
# Runs every benchmark of a build folder and prints its figures.
set -euo pipefail
build_dir="${1:-build}"
found=0
while IFS= read -r bench; do
    found=1
    echo "== $(basename "$bench")"
    "$bench" --benchmark_counters_tabular=true
done < <(find "$build_dir/bench" -type f -executable -name 'zororeva-vevu-bench-*' | sort)
if [ "$found" -eq 0 ]; then
    echo "run-benchmarks: no benchmarks in '$build_dir/bench'" >&2
    exit 1
fi
