# The standalone app as a user runs it, for the end-to-end scripts that source this file: a private HOME,
# a JACK server of our own on the dummy driver, the app's window found on the display, clicks in it, its
# quit, and checks of what it saved. Needs the variable probe (the standalone probe) set first.
# Each script runs on a display with a window manager (tests/support/run-on-display.sh).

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
mkdir -p "$HOME"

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

start_jackd() {
    jackd --no-realtime -d dummy -r 48000 -p 2048 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    wait_until 10 jack_lsp || abort "jackd did not start within 10 s"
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

app_has_ports_or_is_gone() { app_has_ports || gone "$app_pid"; }

# Starts the app and waits for its JACK ports and its window; false (and the app stopped) when it ends
# before, or either does not appear within start_timeout seconds (a bound for a loaded 2-core machine).
start_timeout=60
start_app() {
    "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
    local missing=
    wait_until $start_timeout app_has_ports_or_is_gone && alive "$app_pid" || missing="JACK ports"
    [ -z "$missing" ] && { wait_until $start_timeout find_window || missing="window"; }
    if [ -n "$missing" ]; then
        if gone "$app_pid"; then
            local start_status=0
            wait "$app_pid" || start_status=$?
            fail "the app ended with status $start_status before its $missing appeared"
        else
            fail "the app's $missing did not appear within $start_timeout s"
            stop_process "$app_pid" INT
        fi
        app_pid=
        return 1
    fi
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

click_bypass_led() { click $((editor_x + 65)) $((editor_y + 240)); }

# quit_app HOW: "close" clicks the window's close button; INT, TERM or HUP sends that signal. The app must
# end within 10 s with status 0; false when it does not.
quit_app() {
    if [ "$1" = close ]; then
        click $((editor_x + editor_width - 16)) $((border + 13))
    else
        kill "-$1" "$app_pid"
    fi
    local quit_status=0
    if ! wait_until 10 gone "$app_pid"; then
        fail "the app did not quit within 10 s ($1)"
        stop_process "$app_pid" KILL
        app_pid=
        return 1
    fi
    wait "$app_pid" || quit_status=$?
    app_pid=
    if [ $quit_status -ne 0 ]; then
        fail "the app quit with status $quit_status ($1)"
        return 1
    fi
    pass "the app quit cleanly ($1)"
}

# saved ID EXPECTED: the parameter's value in the state the app saved.
saved() {
    local value
    value=$("$probe" state-get "$settings" "$1" 2>&1) || true
    [ "$value" = "$2" ] && pass "the saved state holds $1 = $2" || fail "the saved state holds $1 = $value, not $2"
}

# A settings file a user would have after unmuting the input in the audio settings.
write_unmuted_settings() {
    mkdir -p "$(dirname "$1")"
    cat >"$1" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}
