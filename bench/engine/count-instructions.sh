#!/usr/bin/env bash
# Instructions per stereo sample of our processing, counted by callgrind: the instruction driver's
# programme through the chain's fast form alone (SSE2 or AVX2 build) or processBlock, at each block size.
# usage: count-instructions.sh DRIVER [sse2|avx2|processor] [BLOCK_SIZE...]
set -euo pipefail
driver="$1"
mode="${2:-sse2}"
shift $(($# >= 2 ? 2 : 1))
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(32 64 512)
case "$mode" in
    processor) function='ZororevaVevuAudioProcessor::processBlock(juce::AudioBuffer<float>&*' ;;
    sse2 | avx2) function='*CompressorChain::processFast(*' ;;
    *) echo "count-instructions: mode is sse2, avx2 or processor" >&2; exit 2 ;;
esac
seconds="${SECONDS_OF_AUDIO:-2}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
printf '%-10s %14s %22s\n' "block" "instructions" "per stereo sample"
for size in "${sizes[@]}"; do
    samples="$(valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$size" --collect-atstart=no \
        --toggle-collect="$function" "$driver" "$mode" "$size" "$seconds" 2>"$out/log.$size" | awk '{print $1}')"
    total="$(awk '/^totals:/ {print $2}' "$out/callgrind.$size")"
    printf '%-10s %14s %22.1f\n' "$size" "$total" "$(echo "$total / $samples" | bc -l)"
done
