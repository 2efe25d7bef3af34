#!/usr/bin/env bash
# A host that is not JUCE's: jalv loads the LV2 build on a JACK server with the dummy driver, with a display
# of its own, and runs it with no editor open. Checks that it runs, that the plug-in's threads sleep while
# it is idle, and that the host lives on and keeps processing when the X server goes away.
# Usage: check-jalv.sh BUNDLE URI
set -euo pipefail
# shellcheck source=private-xvfb.sh
source "$(dirname "$0")/private-xvfb.sh"
bundle=$1
uri=$2
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="zoro-jalv-$$"
export JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH="$(dirname "$bundle")"
status=0

jackd_pid=
xvfb_pid=
jalv_pid=
console=
cleanup() {
    [ -n "$console" ] && exec {console}>&-
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# JACK has room for a few servers per machine; on a busy one, wait for a place.
for _ in $(seq 30); do
    jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 50); do
        jack_lsp >/dev/null 2>&1 && break 2
        kill -0 "$jackd_pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$jackd_pid" 2>/dev/null || true
    jackd_pid=
    sleep 1
done
if [ -z "$jackd_pid" ]; then
    echo "FAIL  no JACK server started:"
    cat "$work/jackd.log"
    exit 1
fi

start_private_xvfb "$work"

# jalv's console reads commands from standard input; a pipe held open by this script keeps it running.
mkfifo "$work/console"
jalv "$uri" <"$work/console" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec {console}>"$work/console"

# On a busy machine jalv may take seconds to register its ports: wait for them (20 s at most), then let
# the plug-in run.
plugin_ports() { jack_lsp 2>/dev/null | grep -c "Zororeva Vevu" || true; }
for _ in $(seq 200); do
    [ "$(plugin_ports)" -gt 0 ] && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
[ "$(plugin_ports)" -gt 0 ] && sleep 2

if ! kill -0 "$jalv_pid" 2>/dev/null; then
    echo "FAIL  jalv exited early:"
    cat "$work/jalv.log"
    exit 1
fi
if [ "$(plugin_ports)" -eq 0 ]; then
    echo "FAIL  jalv runs but no JACK ports of the plug-in appeared within 20 s:"
    jack_lsp 2>&1 | head
    cat "$work/jalv.log"
    exit 1
fi
if grep -qi "error" "$work/jalv.log"; then
    echo "FAIL  jalv reported errors:"
    cat "$work/jalv.log"
    exit 1
fi
echo "PASS  jalv runs the plug-in on a JACK dummy server: $(plugin_ports) ports"

# Idle, each thread wakes for its own work: JACK's process thread 94 times a second (blocks of 512 at
# 48 kHz), the message thread for the processor's 16 ms timer. A thread that polls (JUCE's plug-in message
# thread, left alone, every millisecond) wakes about a thousand times. JUCE's timer thread is its own affair.
wakeups() {
    for task in /proc/"$jalv_pid"/task/*; do
        echo "$(basename "$task") $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")" \
            "$(tr ' ' _ <"$task/comm")"
    done | sort
}
wakeups >"$work/before"
sleep 2
wakeups >"$work/after"
busiest=$(join "$work/before" "$work/after" |
    awk '$3 != "JUCE_Timer" { rate = ($4 - $2) / 2; if (rate > max) max = rate } END { printf "%d", max }')
if [ "$busiest" -le 300 ]; then
    echo "PASS  idle, no thread of the host but JUCE's timer thread wakes more than 300 times a second" \
        "(busiest: $busiest)"
else
    echo "FAIL  idle, a thread of the host wakes $busiest times a second"
    status=1
fi

# The X server goes away: the host must live on, its plug-in still processing (JACK throws out a client
# whose process callback stops, ports and all), and quit when asked.
stop_private_xvfb
sleep 3
if kill -0 "$jalv_pid" 2>/dev/null && [ "$(plugin_ports)" -gt 0 ]; then
    echo "PASS  jalv lives on and processes 3 s after the X server went away ($(plugin_ports) ports)"
else
    echo "FAIL  jalv did not survive the loss of its X server:"
    tail -5 "$work/jalv.log"
    status=1
fi
exec {console}>&-
console=
kill "$jalv_pid" 2>/dev/null || true
for _ in $(seq 50); do
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$jalv_pid" 2>/dev/null; then
    echo "FAIL  jalv does not quit 5 s after it was asked to, with its X server gone"
    kill -9 "$jalv_pid"
    status=1
fi
exit $status
