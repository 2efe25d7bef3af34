#!/usr/bin/env bash
# The standalone app end to end, as a user runs it: on a JACK server with the dummy driver, our JACK probe
# plays a test signal into the app and records what it sends back; the recording must have the levels of
# the render tool's output for the same settings. One click on the window's bypass LED must change what
# comes back, closing the window must save the processor state in the app's settings file, and a value
# changed in that state must be in force at the next start.
# Runs on a display with a window manager (tests/support/run-on-display.sh).
# Usage: run-end-to-end.sh APP RENDER_TOOL PROBE
set -euo pipefail
app=$1
render=$2
probe=$3

work=$(mktemp -d)
export HOME="$work/home"
export JACK_DEFAULT_SERVER="zoro-standalone-$$"
export JACK_NO_AUDIO_RESERVATION=1
settings="$HOME/.config/Zororeva Vevu.settings"
client="Zororeva Vevu"
editor_width=890
editor_height=310
status=0
jackd_pid=
app_pid=
window=

# A child that has exited but is not yet reaped still answers kill -0; its state in /proc (the field after
# the command name in parentheses) tells the two apart.
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    [[ ${stat##*) } != Z* ]]
}
gone() { ! alive "$1"; }

# Stops a process we started: the signal given, then SIGKILL after 5 s.
stop_process() {
    local pid=$1 signal=$2
    alive "$pid" || return 0
    kill "-$signal" "$pid" 2>/dev/null || true
    wait_until 5 gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    [ -n "$app_pid" ] && stop_process "$app_pid" INT
    [ -n "$jackd_pid" ] && stop_process "$jackd_pid" TERM
    if [ $status -ne 0 ]; then
        for log in "$work"/*.log; do
            [ -f "$log" ] && { echo "--- $(basename "$log")"; tail -20 "$log"; }
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "PASS  $*"; }
fail() {
    echo "FAIL  $*"
    status=1
}
abort() {
    fail "$*"
    exit 1
}

# wait_until SECONDS COMMAND...: true once the command succeeds, false when the time runs out.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq "$tenths"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

app_has_ports() { jack_lsp 2>/dev/null | grep -qxF "$client:out_2"; }

find_window() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$client\$" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if [ "$WIDTH" -ge $editor_width ] && [ "$HEIGHT" -ge $editor_height ]; then
            window=$id
            # JUCE draws the title bar and a border of equal width round the editor.
            border=$(((WIDTH - editor_width) / 2))
            editor_x=$border
            editor_y=$((HEIGHT - editor_height - border))
            return 0
        fi
    done
    return 1
}

start_app() {
    "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
    wait_until 20 app_has_ports || abort "the app's JACK ports did not appear within 20 s"
    wait_until 20 find_window || abort "the app's window did not appear within 20 s"
    sleep 1 # let the editor paint and the audio settle
}

# click X Y: a left click at window coordinates, as separate events as a real mouse sends them.
click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.3
}

# quit_app HOW: "close" clicks the window's close button, "interrupt" sends SIGINT.
quit_app() {
    if [ "$1" = close ]; then
        click $((editor_x + editor_width - 16)) $((border + 13))
    else
        kill -INT "$app_pid"
    fi
    local quit_status=0
    wait_until 10 gone "$app_pid" || abort "the app did not quit within 10 s ($1)"
    wait "$app_pid" || quit_status=$?
    app_pid=
    [ $quit_status -eq 0 ] && pass "the app quit cleanly ($1)" || fail "the app quit with status $quit_status ($1)"
}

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

# saved ID EXPECTED: the parameter's value in the state the app saved.
saved() {
    local value
    value=$("$probe" state-get "$settings" "$1" 2>&1) || true
    [ "$value" = "$2" ] && pass "the saved state holds $1 = $2" || fail "the saved state holds $1 = $value, not $2"
}

jackd --no-realtime -d dummy -r 48000 -p 2048 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
wait_until 10 jack_lsp || abort "jackd did not start within 10 s"

"$probe" make-signal "$work/input.wav" --seconds 3
"$render" "$work/input.wav" "$work/render-default.wav" --quiet
"$render" "$work/input.wav" "$work/render-compress.wav" --set compress=80 --quiet
levels "the test signal tells the settings apart" differ render-compress render-default
levels "the default settings change the test signal's levels" differ render-default input

# The wrapper mutes the input until told otherwise; a user would unmute it in the audio settings.
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

start_app
take app-default
levels "the app compresses as the render tool does" match app-default render-default

click $((editor_x + 65)) $((editor_y + 240)) # the bypass LED
take app-bypass
levels "after a click on the bypass LED the app passes the signal through" match app-bypass input
levels "the click changed what the app sends" differ app-bypass app-default

quit_app close
saved bypass 1
saved compress 30

"$probe" state-set "$settings" bypass=0
"$probe" state-set "$settings" compress=80
start_app
take app-compress
levels "the app restored the state changed in its settings file" match app-compress render-compress
quit_app interrupt

exit $status
