#!/usr/bin/env bash
# Ardour 7, the DAW our users run, headless: ardour7-lua on the dummy backend runs the steps of
# ardour-session.lua, Ardour's own exporter (ardour7-export) renders the sessions, and the render tool
# renders the same take with the same settings. For each build, on a private HOME, plug-in paths and X
# server:
#   1. a session records a stereo take, the plug-in goes on the track, two parameters are set, it is saved;
#   2. it is exported, and the export matches the render tool's;
#   3. it is reopened: Ardour files the plug-in as a compressor, its presets as factory presets, and shows
#      the settings (the VST3's values; the LV2's defaults and ranges, as Ardour takes no values of LV2
#      properties from a plug-in);
#      the X server that the plug-in connected to goes away, and Ardour lives on and the plug-in processes;
#   4. it is exported again and still matches;
#   5. the first and the last factory preset are loaded by name, the VST3's values move, and an export of
#      each matches the render tool's with that preset;
#   6. with PART "closes", in place of 2 to 5: the session is opened, exported twice and closed 20 times;
#      any crash fails.
# Usage: check-ardour.sh VALIDATOR RENDER_TOOL VST3_BUNDLE LV2_BUNDLE LV2_URI COMPANY_EMAIL [PART]
set -euo pipefail
# shellcheck source=private-xvfb.sh
source "$(dirname "$0")/private-xvfb.sh"
validator=$1
render=$2
vst3=$(realpath "$3")
lv2=$(realpath "$4")
uri=$5
email=$6
part=${7:-session}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
status=0

xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
mkdir -p "$HOME"
# The builds under test only, beside the LV2 core vocabulary that defines the plug-in classes.
mkdir "$work/lv2"
ln -s "$lv2" "$(dpkg -L lv2-dev | grep -m1 '/core\.lv2$')" "$work/lv2/"
export LV2_PATH="$work/lv2"
export VST3_PATH="$(dirname "$vst3")"

# Ardour 7.3's AVX-512 routines that mix and copy samples write up to 7 samples past the end of a buffer
# that is not 64-byte aligned, as its exporter's channel buffers are: on a CPU with AVX-512 an export
# corrupts Ardour's heap now and then, with any plug-in or none, and Ardour aborts at the export's end or
# at the session's close ("free(): invalid size"). Ardour takes its instruction sets from ARDOUR_FPU_FLAGS
# when it is set: 15 is SSE and SSE2, which every x86-64 CPU has.
[ "$(uname -m)" = x86_64 ] && export ARDOUR_FPU_FLAGS=15

# Ardour knows a VST3 from the cache its scanner writes.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$vst3" >"$work/scan.log" 2>&1 || true
if grep -qF "email=\"$email\"" "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null; then
    echo "PASS  VST3: Ardour's scan finds the plug-in and the maker's e-mail address $email"
else
    echo "FAIL  VST3: Ardour's scan: $(grep -ho 'email="[^"]*"' "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null || cat "$work/scan.log")"
    status=1
fi

# The settings: Name=plain=normalised=id=minimum=maximum=default, and the same for the render tool.
settings="Compress=80=0.8=compress=0=100=30,Input=6=0.625=inputGain=-24=24=0"
tool_settings=(--set compress=80 --set inputGain=6)
# Normalised values of the first and the last factory preset, as the VST3 shows them.
drum_punch="Input=0.5,Compress=0.62,Punch=0.82,Crush=0.22,Mix=1"
loud_glue="Input=0.5,Compress=0.29,Punch=0.66,Crush=0.05,Mix=0.78"

# step FORMAT NAME STEP [VARIABLE=VALUE...]: one step of ardour-session.lua; its checks are printed.
step() {
    local format=$1 name=$2 what=$3 log="$work/$1-$3.log"
    shift 3
    local plugin=$uri
    [ "$format" = VST3 ] && plugin="Zororeva Vevu"
    local result=0
    env "$@" ZORO_STEP="$what" ZORO_SESSION="$work/$format/$name" ZORO_FORMAT="$format" ZORO_PLUGIN="$plugin" \
        ZORO_SETTINGS="$settings" timeout 120 ardour7-lua "$here/ardour-session.lua" >"$log" 2>&1 || result=$?
    sed -n 's/^ok: /PASS  '"$format"', '"$what"': /p; s/^fail: /FAIL  '"$format"', '"$what"': /p' "$log"
    if [ $result -ne 0 ]; then
        echo "FAIL  $format, $what: ardour7-lua ended with status $result" \
            "($(grep -v '^ok: \|^fail: ' "$log" | tail -3 | tr '\n' ' '))"
        return 1
    fi
}

# export_matches FORMAT NAME WHAT RENDER_TOOL_OPTIONS...: Ardour's export against the render tool's. JUCE's LV2
# wrapper prepares the processor before the host restores its state, so the LV2 glides from the defaults
# to the settings for 20 ms: the exports agree within 1e-4 rather than bit for bit.
export_matches() {
    local format=$1 name=$2 what=$3
    shift 3
    "$render" "$work/$format/input.wav" "$work/$format/tool.wav" --quiet "$@"
    # Now and then Ardour 7.3's export never starts: Session::start_audio_export waits for the butler
    # thread while it holds the lock that the butler waits for, with any plug-in or none. An export that
    # hangs until the timeout is tried once more, and said so; one that fails otherwise fails the check.
    local attempt result
    for attempt in 1 2; do
        result=0
        timeout 120 ardour7-export -b float -o "$work/$format/export.wav" "$work/$format/$name" s \
            >"$work/$format/export.log" 2>&1 || result=$?
        [ $result -eq 124 ] && [ "$attempt" -eq 1 ] || break
        echo "NOTE  $format, $what: ardour7-export hung for 120 s (Ardour's export deadlock); once more"
    done
    if [ $result -ne 0 ]; then
        echo "FAIL  $format, $what: ardour7-export failed with status $result" \
            "($(tail -2 "$work/$format/export.log" | tr '\n' ' '))"
        status=1
        return
    fi
    if result=$("$validator" compare "$work/$format/tool.wav" "$work/$format/export.wav" --settle 0 \
        --tolerance 1e-4 2>&1); then
        echo "PASS  $format, $what: the export matches the render tool's: $result"
    else
        echo "FAIL  $format, $what: the export differs from the render tool's: $result"
        status=1
    fi
}

# closes FORMAT: the session opened, exported twice and closed 20 times.
closes() {
    local format=$1 crashes=0 first=
    mkdir "$work/$format/exports"
    for _ in $(seq 20); do
        if ! step "$format" take close ZORO_EXPORTS="$work/$format/exports" >"$work/$format/close.out"; then
            crashes=$((crashes + 1))
            [ -n "$first" ] || first=$(tail -1 "$work/$format/close.out")
        fi
    done
    if [ $crashes -eq 0 ]; then
        echo "PASS  $format: opened, exported twice and closed 20 times without a crash"
    else
        echo "FAIL  $format: $crashes of 20 runs that opened, exported twice and closed the session failed;" \
            "the first: $first"
        status=1
    fi
}

for format in LV2 VST3; do
    mkdir -p "$work/$format"
    # Each build has an X server of its own, which goes away while Ardour runs it.
    start_private_xvfb "$work/$format"

    step "$format" take create || { status=1; continue; }
    if [ "$part" = closes ]; then
        closes "$format"
        stop_private_xvfb
        continue
    fi
    audio="$work/$format/take/interchange/take/audiofiles"
    "$validator" join "$audio"/*%L.wav "$audio"/*%R.wav "$work/$format/input.wav"
    export_matches "$format" take "export" "${tool_settings[@]}"

    mkdir "$work/$format/handshake"
    step "$format" take reopen ZORO_HANDSHAKE="$work/$format/handshake" &
    reopen=$!
    for _ in $(seq 600); do
        [ -e "$work/$format/handshake/ready" ] && break
        kill -0 "$reopen" 2>/dev/null || break
        sleep 0.1
    done
    stop_private_xvfb
    touch "$work/$format/handshake/gone"
    wait "$reopen" || status=1
    export_matches "$format" take "export after reopening" "${tool_settings[@]}"

    for preset in "Drum Punch" "Master - Loud Glue"; do
        expected=$drum_punch
        [ "$preset" = "Master - Loud Glue" ] && expected=$loud_glue
        cp -r "$work/$format/take" "$work/$format/preset"
        if step "$format" preset preset ZORO_PRESET="$preset" ZORO_EXPECTED="$expected"; then
            export_matches "$format" preset "export with \"$preset\"" --preset "$preset"
        else
            status=1
        fi
        rm -rf "$work/$format/preset"
    done

done
exit $status
