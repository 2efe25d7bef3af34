#!/usr/bin/env bash
# Runs a command on a virtual display with a window manager: putting a plug-in window on the desktop
# needs both (without a window manager JUCE's addToDesktop fails with "BadAtom").
# Usage: with-window-manager.sh COMMAND [ARGS...]
set -euo pipefail

if [ -z "${ZORO_INSIDE_XVFB:-}" ]; then
    exec env ZORO_INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

rc_file=$(mktemp)
trap 'rm -f "$rc_file"' EXIT
cat > "$rc_file" <<'RC'
RandomPlacement
UsePPosition "on"
NoGrabServer
RC

twm -f "$rc_file" >/dev/null 2>&1 &
twm_pid=$!
trap 'kill "$twm_pid" 2>/dev/null || true; wait "$twm_pid" 2>/dev/null || true; rm -f "$rc_file"' EXIT
sleep 0.5

"$@"
