#!/usr/bin/env bash
# An interrupted fresh-machine check leaves nothing behind: Ctrl-C (SIGINT to its process group, as a
# terminal sends it) while a command runs in the chroot, with a process there that ignores SIGTERM and a
# mount made inside, must end the check with status 130, stop every process whose root is the chroot,
# undo every mount under it and remove it. Needs what the check needs (root, debootstrap); run by .ci/run.
# Usage: tests/freshmachine/check-interrupt.sh
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-fresh-machine.sh"
source "$(dirname "$0")/../support/script-checks.sh"

# In the chroot: a process that ignores SIGTERM, one that ignores it and keeps starting short-lived
# processes (some end before the clean-up's signal reaches them), a mount, then a long wait.
command='(trap "" TERM; exec sleep 600) & (trap "" TERM; while :; do /bin/true; done) &
    mkdir -p /mnt/scratch && mount -t tmpfs tmpfs /mnt/scratch && echo READY && sleep 600'
# Job control puts the check in a process group of its own and, unlike a plain background command, leaves
# it able to take SIGINT, as a command typed at a terminal is.
set -m
"$check" sh -c "$command" >"$work/out" 2>&1 &
check_pid=$!
set +m
for _ in $(seq 600); do
    grep -q '^READY$' "$work/out" && break
    kill -0 "$check_pid" 2>/dev/null || break
    sleep 0.2
done
root=$(sed -n 's/.*machine ready in [0-9]* s in \([^;]*\);.*/\1/p' "$work/out")
# A process as its number and start time: the busy loop below uses numbers up so fast that they come round
# again (pid_max is often 32768) before the check looks whether the processes have ended.
identity() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    echo "$1:$(echo "$stat" | cut -d' ' -f20)"
}
inside=()
for link in /proc/[0-9]*/root; do
    [ -n "$root" ] && [ "$(readlink "$link" 2>/dev/null)" = "$root" ] &&
        process=$(identity "${link//[^0-9]/}") && inside+=("$process")
done
expect "the command started in the chroot ($root, processes ${inside[*]%%:*})" \
    'grep -q "^READY$" "$work/out" && [ ${#inside[@]} -ge 3 ]'

kill -INT -- "-$check_pid"
status=0
for _ in $(seq 300); do
    kill -0 "$check_pid" 2>/dev/null || break
    sleep 0.2
done
wait "$check_pid" || status=$?
expect "the check ended with status 130 (it was $status)" '[ $status -eq 130 ]'

left=()
for process in "${inside[@]}"; do
    [ "$(identity "${process%%:*}")" = "$process" ] && left+=("${process%%:*}")
done
expect "every process that ran in the chroot has ended (left: ${left[*]:-none})" '[ ${#left[@]} -eq 0 ]'
expect "nothing is mounted under the chroot" \
    '[ -n "$root" ] && ! awk -v r="$root" '\''$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }'\'' /proc/self/mountinfo'
expect "the chroot is removed" '[ -n "$root" ] && [ ! -e "$root" ]'
[ $failures -eq 0 ] || cat "$work/out"

finish
