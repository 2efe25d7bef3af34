#!/usr/bin/env bash
# The replay of fuzz findings, with a stand-in fuzz target that fails on inputs holding "crash": a
# finding that fails again is reported with its bytes in base64 and fails the replay; one that passes
# is named and does not.
# Usage: check-replay-findings.sh REPLAY_SCRIPT
set -uo pipefail
replay=$1
source "$(dirname "$0")/../support/script-checks.sh"

cat >"$work/fuzzer" <<'FUZZER'
#!/bin/sh
for argument; do
    case "$argument" in
        -*) ;;
        *) grep -q crash "$argument" && { echo "==1==ERROR: AddressSanitizer: planted" >&2; exit 1; } ;;
    esac
done
exit 0
FUZZER
chmod +x "$work/fuzzer"
printf 'a planted crash\n' >"$work/crash-reproduces"
printf 'gone on replay\n' >"$work/timeout-does-not"

status=0
"$replay" "$work/fuzzer" "$work/timeout-does-not" >"$work/passing.out" 2>&1 || status=$?
expect "a finding that does not reproduce: exit status 0" '[ $status -eq 0 ]'
expect "a finding that does not reproduce: named" 'grep -q "timeout-does-not: does not reproduce" "$work/passing.out"'

status=0
"$replay" "$work/fuzzer" "$work/timeout-does-not" "$work/crash-reproduces" >"$work/both.out" 2>&1 || status=$?
expect "with a finding that reproduces: exit status 1" '[ $status -eq 1 ]'
expect "the reproducing finding is named with its error" \
    'grep -q "crash-reproduces: REPRODUCES" "$work/both.out" && grep -q "AddressSanitizer: planted" "$work/both.out"'
expect "its input is printed in base64" \
    '[ "$(sed -n "s/^    //p" "$work/both.out" | base64 -d)" = "a planted crash" ]'
expect "the other one is still named as not reproducing" 'grep -q "timeout-does-not: does not reproduce" "$work/both.out"'

finish
