#!/usr/bin/env bash
# The standalone app end to end, as a user runs it: on a JACK server with the dummy driver, our JACK probe
# plays a test signal into the app and records what it sends back; the recording must have the levels of
# the render tool's output for the same settings. One click on the window's bypass LED must change what
# comes back, closing the window must save the processor state in the app's settings file, and a value
# changed in that state must be in force at the next start, whose window has the editor size the user
# chose.
# Runs on a display with a window manager (tests/support/run-on-display.sh).
# Usage: run-end-to-end.sh APP RENDER_TOOL PROBE
set -euo pipefail
app=$1
render=$2
probe=$3

source "$(dirname "$0")/app-session.sh"

# take NAME: plays the test signal through the app into NAME.wav, again when JACK missed a cycle.
take() {
    local attempt take_status
    for attempt in 1 2 3; do
        take_status=0
        "$probe" take "$work/input.wav" "$work/$1.wav" >>"$work/probe.log" 2>&1 || take_status=$?
        [ $take_status -ne 3 ] && break
        echo "      take $1: JACK missed cycles, attempt $attempt"
    done
    [ $take_status -eq 0 ] || abort "take $1 failed (status $take_status)"
}

# levels WHAT match|differ RECORDING REFERENCE
levels() {
    local what=$1 expected=$2 result compare_status=0
    result=$("$probe" compare "$work/$3.wav" "$work/$4.wav" 2>&1) || compare_status=$?
    case "$expected:$compare_status" in
        match:0 | differ:1) pass "$what: $result" ;;
        *) fail "$what: $result" ;;
    esac
}

start_jackd

"$probe" make-signal "$work/input.wav" --seconds 3
"$render" "$work/input.wav" "$work/render-default.wav" --quiet
"$render" "$work/input.wav" "$work/render-compress.wav" --set compress=80 --quiet
levels "the test signal tells the settings apart" differ render-compress render-default
levels "the default settings change the test signal's levels" differ render-default input

# The wrapper mutes the input until told otherwise; a user would unmute it in the audio settings.
write_unmuted_settings "$settings"

start_app || exit 1
take app-default
levels "the app compresses as the render tool does" match app-default render-default

click_bypass_led
take app-bypass
levels "after a click on the bypass LED the app passes the signal through" match app-bypass input
levels "the click changed what the app sends" differ app-bypass app-default

quit_app close || exit 1
saved bypass 1
saved compress 30

"$probe" state-set "$settings" bypass=0
"$probe" state-set "$settings" compress=80
# The user's display choices (meters on, 200 %) open the window at twice the size; they are kept apart
# from the saved state, which restores as before.
preferences="$HOME/.config/$client/preferences.xml"
mkdir -p "$(dirname "$preferences")"
echo '<ZororevaVevuEditor meters="1" zoom="200"/>' >"$preferences"
start_app || exit 1
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH" -ge $((2 * editor_width)) ] && [ "$HEIGHT" -ge $((2 * editor_height)) ]; then
    pass "the window opens at the kept size of 200 % ($WIDTH x $HEIGHT)"
else
    fail "the window is $WIDTH x $HEIGHT, not the kept size of 200 %"
fi
take app-compress
levels "the app restored the state changed in its settings file" match app-compress render-compress
quit_app INT

exit $status
