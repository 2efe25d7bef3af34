#!/usr/bin/env bash
# The standalone app saves what the user did when it is told to quit by a signal: Ctrl-C in a terminal
# (SIGINT), the session ending (SIGTERM) or the terminal closing (SIGHUP). Each round starts the app, clicks
# the bypass LED and sends one signal; the app must quit cleanly with the toggled bypass in its settings
# file, and the next round's start must restore it (its click toggles it back).
# Runs on a display with a window manager (tests/support/run-on-display.sh).
# Usage: run-quit-signals.sh APP PROBE
set -euo pipefail
app=$1
probe=$2

source "$(dirname "$0")/app-session.sh"

start_jackd
write_unmuted_settings "$settings"

bypass=0
for signal in INT TERM HUP; do
    start_app || exit 1
    click_bypass_led
    bypass=$((1 - bypass))
    quit_app "$signal" || true
    saved bypass $bypass
done

exit $status
