#!/usr/bin/env bash
# What an open editor costs when nothing moves: the standalone app on a JACK dummy server and a virtual
# display with a window manager (as the standalone tests run it), its window open and then minimised.
# Prints the app's CPU time over each interval, from /proc/PID/stat, as a share of one core.
# Usage: idle-cpu.sh BUILD_DIR [SECONDS] [PREFERENCES_XML]
# PREFERENCES_XML, when given, is installed as the user's editor preferences (zoom, meters) first.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "${1:?usage: idle-cpu.sh BUILD_DIR [SECONDS] [PREFERENCES_XML]}" && pwd)
if [ -z "${ZORO_IDLE_CPU_ON_DISPLAY:-}" ]; then
    exec env ZORO_IDLE_CPU_ON_DISPLAY=1 "$source_dir/tests/support/run-on-display.sh" \
        --probe "$build_dir/tests/support/zoro-window-manager-probe" "$0" "$@"
fi

app="$build_dir/ZororevaVevu_artefacts/Release/Standalone/Zororeva Vevu"
seconds=${2:-20}
preferences=${3:-}
# shellcheck source=../../tests/standalone/app-session.sh
source "$source_dir/tests/standalone/app-session.sh"
export ZORO_UPDATE_SERVERS=

mkdir -p "$HOME/.config/$client"
[ -n "$preferences" ] && cp "$preferences" "$HOME/.config/$client/preferences.xml"

start_jackd
start_app || exit 1
sleep 2 # the first frames load the assets

ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app_pid/stat"; }
measure() {
    local before after
    before=$(ticks)
    sleep "$seconds"
    after=$(ticks)
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v what="$1" \
        'BEGIN { printf "%-10s %5.2f %% of one core over %d s\n", what, 100 * t / hz / s, s }'
}

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window ${WIDTH} x ${HEIGHT}"
measure open

xdotool windowminimize "$window"
wait_until 5 sh -c "xprop -id $window WM_STATE | grep -q Iconic" ||
    abort "the window did not minimise"
sleep 1
measure minimised
