#!/usr/bin/env bash
# What an open editor costs when nothing moves: the standalone app on a JACK dummy server and a virtual
# display with a window manager (as the standalone tests run it), its window open and then minimised.
# Prints the app's CPU time over each interval, from /proc/PID/stat, as a share of one core.
# Usage: idle-cpu.sh APP [SECONDS] [PREFERENCES_XML]
# PREFERENCES_XML, when given, is installed as the user's editor preferences (zoom, meters) first.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${ZORO_INSIDE_XVFB:-}" ]; then
    exec "$source_dir/tests/hosts/with-window-manager.sh" "$0" "$@"
fi

app=$1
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
    abort "the window did not minimise: no window manager? (twm needs LANG=C)"
sleep 1
measure minimised
