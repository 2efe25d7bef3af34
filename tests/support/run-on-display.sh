#!/bin/sh
# Runs a command on a private X display with a window manager: JUCE needs one to put a window on the
# desktop (without it addToDesktop dies with "BadAtom"). With --hide-assets DIR the command sees DIR
# empty, in a private mount namespace, so the program under test finds none of its assets; without the
# rights for that it is skipped (exit code 77).
# Usage: run-on-display.sh [--hide-assets DIR] COMMAND [ARGUMENTS...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--hide-assets" ]; then
    assets=$2
    shift 2
    if [ "$(id -u)" -eq 0 ]; then
        namespace="unshare --mount"
    else
        namespace="unshare --user --map-root-user --mount"
    fi
    if ! $namespace true 2>/dev/null; then
        echo "run-on-display: no private mount namespace here; skipped" >&2
        exit 77
    fi
    empty=$(mktemp -d)
    status=0
    $namespace sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
        "$empty" "$assets" "$here/run-on-display.sh" "$@" || status=$?
    rmdir "$empty"
    exit "$status"
fi

xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    rc=$(mktemp)
    printf "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\n" >"$rc"
    twm -f "$rc" >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    status=0
    "$@" || status=$?
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    rm -f "$rc"
    exit "$status"
' run-on-display "$@"
