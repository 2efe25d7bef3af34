#!/usr/bin/env bash
# Checks that the parts of Source/ depend on each other one way only (Source/README.md):
#   base <- dsp <- plugin <- editor -> lookandfeel -> assets -> base, and update is used by the editor only,
#   with the standalone app at the top;
# that every include of the product is written from Source/ ("plugin/PluginProcessor.h"); and that the DSP
# library includes nothing of JUCE. Prints each wrong include and fails if there is one.
#   check-dependencies.sh [SOURCE_DIR]   checks the tree (default: this repository's Source/)
#   check-dependencies.sh --self-check   plants wrong includes in a copy of the tree and fails unless the
#                                        check finds every one of them
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

# The part a file belongs to, from its path below Source/; the files at the top join the parts.
part_of() {
    case "$1" in
        base/*) echo base ;;
        dsp/*) echo dsp ;;
        plugin/*) echo plugin ;;
        editor/lookandfeel/*) echo lookandfeel ;;
        editor/*) echo editor ;;
        assets/*) echo assets ;;
        update/*) echo update ;;
        standalone/*) echo standalone ;;
        */*) echo unknown ;;
        *) echo top ;;
    esac
}

# The parts each part may include, itself first.
allowed_for() {
    case "$1" in
        base) echo "base" ;;
        dsp) echo "dsp base" ;;
        plugin) echo "plugin dsp base" ;;
        assets) echo "assets base" ;;
        update) echo "update base" ;;
        lookandfeel) echo "lookandfeel assets base" ;;
        editor) echo "editor lookandfeel assets update plugin dsp base" ;;
        top) echo "top editor lookandfeel assets update plugin dsp base" ;;
        standalone) echo "standalone editor lookandfeel assets update plugin dsp base" ;;
    esac
}

check_tree() {
    local source="$1" problems=0 file relative part allowed line target target_part
    while IFS= read -r file; do
        relative="${file#"$source"/}"
        part="$(part_of "$relative")"
        if [[ "$part" == unknown ]]; then
            echo "$relative: in a folder that is no part of the product (add it to ${BASH_SOURCE[0]##*/})"
            problems=$((problems + 1))
            continue
        fi
        allowed=" $(allowed_for "$part") "
        while IFS= read -r line; do
            target="${line#*\"}"
            target="${target%%\"*}"
            if [[ ! -f "$source/$target" ]]; then
                echo "$relative: includes \"$target\", which is not a path from Source/"
                problems=$((problems + 1))
                continue
            fi
            target_part="$(part_of "$target")"
            if [[ "$allowed" != *" $target_part "* ]]; then
                echo "$relative: $part includes \"$target\" of $target_part (it may include: $(allowed_for "$part"))"
                problems=$((problems + 1))
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
        if [[ "$part" == dsp ]] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](juce_|JuceHeader)' "$file"; then
            echo "$relative: the DSP library includes JUCE"
            problems=$((problems + 1))
        fi
    done < <(find "$source" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

    if ((problems > 0)); then
        echo "$problems wrong include(s) in $source"
        return 1
    fi
    echo "The parts of $source depend on each other one way only"
}

self_check() {
    local copy
    copy="$(mktemp -d)"
    trap 'rm -rf "$copy"' RETURN
    cp -r "$here/../Source" "$copy/Source"
    # One of each kind of fault: a part that reaches up, a sideways include, a path not written from
    # Source/, JUCE in the DSP library and a folder that is no part.
    echo '#include "editor/PluginEditor.h"' >>"$copy/Source/plugin/PluginProcessor.cpp"
    echo '#include "update/UpdateCheck.h"' >>"$copy/Source/assets/Assets.cpp"
    echo '#include "Parameters.h"' >>"$copy/Source/plugin/FactoryPresets.cpp"
    echo '#include <juce_core/juce_core.h>' >>"$copy/Source/dsp/CompressorChain.h"
    mkdir "$copy/Source/misc" && touch "$copy/Source/misc/Stray.h"

    local report
    if report="$(check_tree "$copy/Source")"; then
        echo "The check passed a tree with wrong includes"
        return 1
    fi
    echo "$report"
    local expected
    for expected in 'plugin/PluginProcessor.cpp: plugin includes "editor/PluginEditor.h"' \
        'assets/Assets.cpp: assets includes "update/UpdateCheck.h"' \
        'plugin/FactoryPresets.cpp: includes "Parameters.h", which is not a path' \
        'dsp/CompressorChain.h: the DSP library includes JUCE' \
        'misc/Stray.h: in a folder that is no part' \
        '5 wrong include(s)'; do
        if [[ "$report" != *"$expected"* ]]; then
            echo "Missing from the report: $expected"
            return 1
        fi
    done
    echo "The check finds every planted fault"
}

if [[ "${1:-}" == --self-check ]]; then
    self_check
else
    check_tree "$(cd "${1:-$here/../Source}" && pwd)"
fi
