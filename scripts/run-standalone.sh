#!/usr/bin/env bash
# Launches the standalone app from a build folder. Audio goes to JACK when a JACK server runs,
# otherwise to ALSA; choose the device in the app's Options window.
set -euo pipefail
build_dir="${1:-build}"
app="$build_dir/ZororevaVevu_artefacts/Release/Standalone/Zororeva Vevu"
if [ ! -x "$app" ]; then
    echo "run-standalone: no app at '$app'; build it with 'make run' or 'make build'" >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run-standalone: no display; the app needs a desktop session (or run it under xvfb-run)" >&2
    exit 1
fi
exec "$app"
