#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a window manager that is managing the screen: JUCE
# needs one to put a window on the desktop (without it addToDesktop dies with "BadAtom"). When the display
# or the window manager does not come up within ZORO_DISPLAY_TIMEOUT seconds (10), it fails with a
# one-line reason and never runs the command; otherwise it exits with the command's status.
# With --hide-assets DIR the command sees DIR empty, in a private mount namespace, so the program under
# test finds none of its assets; where no such namespace can be made the test is skipped (exit code 77).
# ZORO_WINDOW_MANAGER replaces the window manager command (a program and its arguments; twm by default).
# Usage: run-on-display.sh --probe WINDOW_MANAGER_PROBE [--hide-assets DIR] COMMAND [ARGUMENTS...]
set -euo pipefail
me=run-on-display
fail() {
    echo "$me: $*" >&2
    exit 1
}
last_line() { tail -n 1 "$1" | grep . || echo "(no output)"; }

probe=
hidden=
while [ $# -gt 0 ]; do
    case "$1" in
        --probe) probe=$2 && shift 2 ;;
        --hide-assets) hidden=$2 && shift 2 ;;
        *) break ;;
    esac
done
[ -x "$probe" ] && [ $# -gt 0 ] || fail "usage: run-on-display.sh --probe PROBE [--hide-assets DIR] COMMAND..."

if [ -n "$hidden" ]; then
    namespace=(unshare --mount)
    [ "$(id -u)" -ne 0 ] && namespace=(unshare --user --map-root-user --mount)
    if ! "${namespace[@]}" true 2>/dev/null; then
        echo "$me: no private mount namespace here; skipped" >&2
        exit 77
    fi
    empty=$(mktemp -d)
    status=0
    "${namespace[@]}" sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
        "$empty" "$hidden" "$0" --probe "$probe" "$@" || status=$?
    rmdir "$empty"
    exit "$status"
fi

timeout=${ZORO_DISPLAY_TIMEOUT:-10}
work=$(mktemp -d)
xvfb_pid=
wm_pid=
stop() {
    local pid
    for pid in $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Display numbers are tried from a random one up; Xvfb refuses at once a number that another server holds
# (its lock is atomic) and otherwise writes the number to the descriptor once it accepts clients. Never
# :0, which JUCE falls back to when DISPLAY is unset: a test that runs without a display would reach this
# one and lose its connection when this one closes.
number=$((100 + RANDOM % 800))
for _ in $(seq 20); do
    rm -f "$work/display" && mkfifo "$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec {display_fd}<"$work/display"
    ready=
    read -r -t "$timeout" -u "$display_fd" ready || true
    exec {display_fd}<&-
    [ -n "$ready" ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    grep -q "already running\|already active" "$work/xvfb.log" || break
    number=$((number + 1))
done
[ -n "$xvfb_pid" ] || fail "no display: Xvfb did not start: $(last_line "$work/xvfb.log")"
export DISPLAY=":$number"

# twm in a UTF-8 locale wants a font set covering every charset of the locale and exits when the
# installed fonts do not ("unable to open fontset"); in the C locale its Latin-1 fonts are enough.
cat >"$work/twmrc" <<'RC'
RandomPlacement
UsePPosition "on"
NoGrabServer
RC
wm_command=(twm -f "$work/twmrc")
[ -n "${ZORO_WINDOW_MANAGER:-}" ] && read -ra wm_command <<<"$ZORO_WINDOW_MANAGER"
wm_name=$(basename "${wm_command[0]}")
LC_ALL=C "${wm_command[@]}" >"$work/wm.log" 2>&1 &
wm_pid=$!

probe_status=0
"$probe" --pid "$wm_pid" --timeout "$timeout" 2>"$work/probe.log" || probe_status=$?
case $probe_status in
    0) ;;
    3)
        wm_status=0
        wait "$wm_pid" || wm_status=$?
        wm_pid=
        fail "the window manager ($wm_name) exited with status $wm_status before managing the screen:" \
            "$(last_line "$work/wm.log")"
        ;;
    4) fail "the window manager ($wm_name) did not manage the screen within $timeout s" ;;
    *) fail "no display: $(last_line "$work/probe.log")" ;;
esac

status=0
"$@" || status=$?
exit "$status"
