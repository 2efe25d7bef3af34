#!/usr/bin/env bash
# Renders one test programme through the render tool and through the VST3 and LV2 builds hosted by the
# validator, with the same settings, and compares the outputs sample by sample.
# Usage: check-render-matches-tool.sh VALIDATOR RENDER_TOOL VST3_BUNDLE LV2_BUNDLE LV2_URI
#
# VST3 must match bit for bit in every case. LV2 matches bit for bit where no setting differs from the
# parameter defaults; otherwise its first milliseconds differ: JUCE's LV2 wrapper prepares the processor
# when the host instantiates it, before the host can restore state or set parameters, and never again
# (its activate does nothing), so the LV2 build starts from the defaults and its 20 ms smoothers glide to
# the settings, where the render tool prepares the processor with the settings in place. What remains
# later is the fading trace of that start in the compressor's slower envelopes, far below -60 dBFS: from
# 0.5 s on the outputs must agree within 0.001. JUCE's LV2 bundle declares stereo ports only, so the mono
# case is rendered through the VST3 alone.
set -euo pipefail
validator=$1
render=$2
vst3=$3
lv2=$4
uri=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

"$validator" make-signal "$work/stereo.wav" --seconds 3 --channels 2
"$validator" make-signal "$work/mono.wav" --seconds 3 --channels 1

# compare FORMAT NAME OUTPUT [COMPARE OPTIONS]: the format's output against the render tool's.
compare() {
    local format=$1 name=$2 output=$3 result
    shift 3
    if result=$("$validator" compare "$work/tool.wav" "$work/$output" "$@" 2>&1); then
        echo "PASS  $format, $name: $result"
    else
        echo "FAIL  $format, $name: $result"
        status=1
    fi
}

# check NAME INPUT LV2_EXPECTATION(exact|settled|none) SETTINGS...
check() {
    local name=$1 input=$2 lv2_expectation=$3
    shift 3
    "$render" "$work/$input.wav" "$work/tool.wav" --quiet "$@"

    if "$validator" render --vst3 "$vst3" "$work/$input.wav" "$work/vst3.wav" "$@"; then
        compare VST3 "$name" vst3.wav
    else
        echo "FAIL  VST3, $name: the render failed"
        status=1
    fi

    [ "$lv2_expectation" = none ] && return
    local tolerance=()
    [ "$lv2_expectation" = settled ] && tolerance=(--settle 0.5 --tolerance 0.001)
    if "$validator" render --lv2 "$lv2" --lv2-uri "$uri" "$work/$input.wav" "$work/lv2.wav" "$@"; then
        compare "LV2 " "$name" lv2.wav "${tolerance[@]}"
    else
        echo "FAIL  LV2,  $name: the render failed"
        status=1
    fi
}

check "defaults" stereo exact
check "bypass on" stereo exact --set bypass=1
check "preset Parallel Smash, edited" stereo settled --preset "Parallel Smash" --set crush=90 --set inputGain=4.5
check "every parameter set" stereo settled --set inputGain=-3.7 --set compress=71.3 --set punch=12.5 \
    --set crush=44 --set outputGain=2.2 --set mix=63 --set autoMakeup=0 --set autoTrim=-1.9
check "mono, preset 8, blocks of 96" mono none --preset 8 --block-size 96
exit $status
