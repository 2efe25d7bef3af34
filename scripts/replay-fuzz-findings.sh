#!/usr/bin/env bash
# Replays inputs that a fuzzing run reported (crash, timeout, leak or out-of-memory files) once each
# through the same fuzz target. One that fails again is a finding: its file and its bytes in base64 are
# printed, to be added to the target's corpus in tests/fuzz/corpus (where every test run replays it), and
# the exit status is 1. One that passes is named as not reproducible and does not count.
# Usage: scripts/replay-fuzz-findings.sh FUZZER INPUT...
set -uo pipefail
fuzzer=$1
shift
reproduced=0
for input in "$@"; do
    log=$(mktemp)
    if "$fuzzer" -timeout=10 -rss_limit_mb=4096 "$input" >"$log" 2>&1; then
        echo "fuzz finding $input: does not reproduce when replayed; not counted"
    else
        reproduced=$((reproduced + 1))
        echo "fuzz finding $input: REPRODUCES when replayed:"
        grep -E 'ERROR|SUMMARY|runtime error|fuzz check failed' "$log" | head -n 5 || tail -n 5 "$log"
        echo "  its input in base64 (add it to tests/fuzz/corpus/<target>/ with base64 -d):"
        base64 "$input" | sed 's/^/    /'
    fi
    rm -f "$log"
done
[ $reproduced -eq 0 ]
