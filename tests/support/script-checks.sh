# shellcheck shell=bash
# Sourced by the tests written as shell scripts: a scratch folder $work removed on exit, and
# `expect DESCRIPTION CONDITION`, which evaluates the condition (a shell command) and prints PASS or FAIL;
# `finish` prints the number of failures and exits with status 1 if there were any.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {
    if eval "$2"; then
        echo "PASS  $1"
    else
        echo "FAIL  $1"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$failures failed"
    [ $failures -eq 0 ] || exit 1
    exit 0
}
