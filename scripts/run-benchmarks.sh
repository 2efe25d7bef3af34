#!/usr/bin/env bash
# Runs every benchmark of a build folder and prints its figures, then the side-by-side table of our
# plug-ins and the peer compressors.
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

# The peers table. JUCE's LV2 host loads ~/.lv2 first, where an installed copy of ours would shadow the
# build, so it runs with an empty HOME.
peers_bench="$(find "$build_dir/bench/peers" -type f -executable -name 'ZoroPeersBenchmark' | head -n 1)"
peers_args="$build_dir/bench/peers/peers-args.txt"
if [ -z "$peers_bench" ] || [ ! -f "$peers_args" ]; then
    echo "run-benchmarks: no peers benchmark in '$build_dir/bench/peers'" >&2
    exit 1
fi
echo "== $(basename "$peers_bench")"
peers_home="$(mktemp -d)"
trap 'rm -rf "$peers_home"' EXIT
mapfile -t args < "$peers_args"
HOME="$peers_home" "$peers_bench" "${args[@]}"
