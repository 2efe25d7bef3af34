#!/usr/bin/env bash
# Checks the dependencies of the tree:
# - the parts of Source/ depend on each other one way only (Source/README.md):
#   base <- dsp <- plugin <- editor -> lookandfeel -> assets -> base, and update is used by the editor only,
#   with the standalone app at the top; every include of the product is written from Source/
#   ("plugin/PluginProcessor.h"); and the DSP library includes nothing of JUCE;
# - no test folder uses another's files: a file in tests/, bench/ or tools/ includes only the product (from
#   Source/), files of its own folder and, for tests and benchmarks, the libraries they link: the test
#   support (tests/support) and the render tool's core (tools/render); no CMakeLists.txt there names another
#   folder's files, and no test script sources them.
# Prints each wrong include and fails if there is one.
#   check-dependencies.sh [ROOT]        checks the tree (default: this repository)
#   check-dependencies.sh --self-check  plants wrong includes in a copy of the tree and fails unless the
#                                       check finds every one of them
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

problems=0
problem() {
    echo "$1"
    problems=$((problems + 1))
}

# The quoted includes of a C++ file, one a line.
includes_of() {
    grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" | sed -E 's/^[^"]*"([^"]*)".*/\1/' || true
}

check_parts() {
    local source="$1" file relative part allowed target target_part
    while IFS= read -r file; do
        relative="${file#"$source"/}"
        part="$(part_of "$relative")"
        if [[ "$part" == unknown ]]; then
            problem "Source/$relative: in a folder that is no part of the product (add it to ${BASH_SOURCE[0]##*/})"
            continue
        fi
        allowed=" $(allowed_for "$part") "
        while IFS= read -r target; do
            if [[ ! -f "$source/$target" ]]; then
                problem "Source/$relative: includes \"$target\", which is not a path from Source/"
                continue
            fi
            target_part="$(part_of "$target")"
            if [[ "$allowed" != *" $target_part "* ]]; then
                problem "Source/$relative: $part includes \"$target\" of $target_part (it may include: $(allowed_for "$part"))"
            fi
        done < <(includes_of "$file")
        if [[ "$part" == dsp ]] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](juce_|JuceHeader)' "$file"; then
            problem "Source/$relative: the DSP library includes JUCE"
        fi
    done < <(find "$source" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
}

# Every folder of tests/, bench/ and tools/ is a folder of its own. The test folders and benchmarks share
# two libraries, whose headers their targets put on the include path: the test support and the render
# tool's core.
libraries=(tests/support tools/render)

# Whether a file of tests/, bench/ or tools/ may include the target: a product header, a file of its own
# folder, or (not for tools) a header of a library it links.
may_include() {
    local root="$1" relative="$2" target="$3" library
    [[ -f "$root/Source/$target" || -f "$root/$(dirname "$relative")/$target" ]] && return 0
    [[ "$relative" == tools/* ]] && return 1
    for library in "${libraries[@]}"; do
        [[ -f "$root/$library/$target" ]] && return 0
    done
    return 1
}

check_folders() {
    local root="$1" file relative target line
    while IFS= read -r file; do
        relative="${file#"$root"/}"
        while IFS= read -r target; do
            if [[ "$target" == *..* || "$target" == /* ]]; then
                problem "$relative: includes \"$target\", outside its folder"
            elif ! may_include "$root" "$relative" "$target"; then
                problem "$relative: includes \"$target\", which is no product header, no file of its folder and no library it links"
            fi
        done < <(includes_of "$file")
    done < <(find "$root/tests" "$root/bench" "$root/tools" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

    while IFS= read -r file; do
        relative="${file#"$root"/}"
        while IFS= read -r line; do
            problem "$relative: names another folder's files: ${line#"${line%%[![:space:]]*}"}"
        done < <(grep -E '(CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR)\}?/(tests|bench|tools)|\.\./' "$file" || true)
    done < <(find "$root/tests" "$root/bench" "$root/tools" -name CMakeLists.txt | sort)

    while IFS= read -r file; do
        relative="${file#"$root"/}"
        while IFS= read -r line; do
            problem "$relative: sources another folder's script: ${line#"${line%%[![:space:]]*}"}"
        done < <(grep -E '^[[:space:]]*(source|\.)[[:space:]]+.*\.\./' "$file" | grep -v '\.\./support/' || true)
    done < <(find "$root/tests" "$root/bench" -name '*.sh' | sort)
}

check_tree() {
    local root="$1"
    problems=0
    check_parts "$root/Source"
    check_folders "$root"
    if ((problems > 0)); then
        echo "$problems wrong include(s) in $root"
        return 1
    fi
    echo "The parts of $root/Source depend on each other one way only, and no test folder uses another's files"
}

self_check() {
    local copy
    copy="$(mktemp -d)"
    trap 'rm -rf "$copy"' RETURN
    local folder
    for folder in Source tests bench tools; do
        cp -r "$here/../$folder" "$copy/$folder"
    done
    # One of each kind of fault: a part that reaches up, a sideways include, a path not written from
    # Source/, JUCE in the DSP library, a folder that is no part; a test that reaches into another folder,
    # one that includes another folder's header by name, a benchmark that takes a test folder's file, a
    # CMakeLists.txt that puts another folder on the include path and a script that sources another's.
    echo '#include "editor/PluginEditor.h"' >>"$copy/Source/plugin/PluginProcessor.cpp"
    echo '#include "update/UpdateCheck.h"' >>"$copy/Source/assets/Assets.cpp"
    echo '#include "Parameters.h"' >>"$copy/Source/plugin/FactoryPresets.cpp"
    echo '#include <juce_core/juce_core.h>' >>"$copy/Source/dsp/CompressorChain.h"
    mkdir "$copy/Source/misc" && touch "$copy/Source/misc/Stray.h"
    echo '#include "../plugin/HostRecorder.h"' >>"$copy/tests/update/UpdateCheckTest.cpp"
    echo '#include "ProcessorTestSupport.h"' >>"$copy/tests/dsp/FastMathTest.cpp"
    echo '#include "PluginUnderTest.h"' >>"$copy/bench/peers/PeersBenchmark.cpp"
    echo 'include_directories("${CMAKE_SOURCE_DIR}/tests/plugin")' >>"$copy/tests/dsp/CMakeLists.txt"
    echo 'source "$(dirname "$0")/../hosts/check-jalv.sh"' >>"$copy/tests/standalone/run-end-to-end.sh"

    local report
    if report="$(check_tree "$copy")"; then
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
        'tests/update/UpdateCheckTest.cpp: includes "../plugin/HostRecorder.h", outside its folder' \
        'tests/dsp/FastMathTest.cpp: includes "ProcessorTestSupport.h", which is no product header' \
        'bench/peers/PeersBenchmark.cpp: includes "PluginUnderTest.h", which is no product header' \
        'tests/dsp/CMakeLists.txt: names another folder' \
        'tests/standalone/run-end-to-end.sh: sources another folder' \
        '10 wrong include(s)'; do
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
    check_tree "$(cd "${1:-$here/..}" && pwd)"
fi
