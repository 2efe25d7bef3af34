#!/usr/bin/env bash
# A host that is not JUCE's: jalv loads the LV2 build on a JACK server with the dummy driver and runs it
# for a few seconds. Usage: check-jalv.sh BUNDLE URI
set -euo pipefail
bundle=$1
uri=$2
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="zoro-jalv-$$"
export JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH="$(dirname "$bundle")"

jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jalv_pid=
console=
cleanup() {
    [ -n "$console" ] && exec {console}>&-
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 50); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done

# jalv's console reads commands from standard input; a pipe held open by this script keeps it running.
mkfifo "$work/console"
jalv "$uri" <"$work/console" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec {console}>"$work/console"

# On a busy machine jalv may take seconds to register its ports: wait for them (20 s at most), then let
# the plug-in run.
plugin_ports() { jack_lsp 2>/dev/null | grep -q "Zororeva Vevu"; }
for _ in $(seq 200); do
    plugin_ports && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
plugin_ports && sleep 4

if ! kill -0 "$jalv_pid" 2>/dev/null; then
    echo "FAIL  jalv exited early:"
    cat "$work/jalv.log"
    exit 1
fi
if ! plugin_ports; then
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
echo "PASS  jalv ran the plug-in for 4 s on a JACK dummy server: $(jack_lsp | grep -c 'Zororeva Vevu') ports"
