#!/usr/bin/env bash
# Lists the tests of a build whose names hold the raw bytes of a GoogleTest parameter ("24-byte object
# <...>"), and fails if there is one. Such a name holds pointer bytes that change with every build, so
# test history and --rerun-failed lose the test; a PrintTo for the parameter type names it instead.
# Usage: check-test-names.sh BUILD_DIR
set -euo pipefail
build_dir="$1"
names=$(ctest --test-dir "$build_dir" -N | sed -n 's/^ *Test *#[0-9]*: //p')
unnamed=$(grep -E '[0-9]+-byte object <' <<<"$names" || true)
if [ -n "$unnamed" ]; then
    echo "$unnamed"
    echo "$(wc -l <<<"$unnamed") test name(s) hold the raw bytes of their parameter: give its type a PrintTo"
    exit 1
fi
echo "Every one of the $(wc -l <<<"$names") test names is free of raw parameter bytes"
