#!/usr/bin/env bash
# Lists the C++ files of the tree that clang-format 14 (Debian's clang-format-14), with the repository's
# .clang-format, would change, and fails if there is one. `clang-format -i FILE` mends a file.
#   check-format.sh [ROOT]        checks the tree (default: this repository): the files git knows of, or
#                                 every .cpp and .h outside build folders where ROOT is no git checkout
#   check-format.sh --self-check  checks that a planted file in want of formatting is found, and only it
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

formatter() {
    local candidate
    for candidate in clang-format-14 clang-format; do
        if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
            echo "$candidate"
            return
        fi
    done
    echo "check-format: clang-format 14 is missing (scripts/setup.sh test installs clang-format-14)" >&2
    return 1
}

sources_of() {
    local root="$1"
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$root" ls-files --cached --others --exclude-standard -- '*.cpp' '*.h'
    else
        (cd "$root" && find . \( -name '.git' -o -name 'build*' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
            -print | sed 's|^\./||')
    fi
}

check_tree() {
    local root="$1" clang_format file unformatted=()
    clang_format="$(formatter)"
    while IFS= read -r file; do
        [[ -f "$root/$file" ]] || continue
        if ! (cd "$root" && "$clang_format" --style=file "$file" | cmp -s - "$file"); then
            unformatted+=("$file")
        fi
    done < <(sources_of "$root" | sort)

    if ((${#unformatted[@]} > 0)); then
        printf '%s\n' "${unformatted[@]}"
        echo "${#unformatted[@]} file(s) in $root would change under $clang_format (clang-format -i FILE mends one)"
        return 1
    fi
    echo "Every C++ file in $root is as $clang_format formats it"
}

self_check() {
    local copy report
    copy="$(mktemp -d)"
    trap 'rm -rf "$copy"' RETURN
    cp "$here/../.clang-format" "$copy/"
    mkdir -p "$copy/src" "$copy/build-x"
    printf 'int answer()\n{\n    return 42;\n}\n' >"$copy/src/Formatted.cpp"
    printf 'int   answer( ) { return 42 ; }\n' >"$copy/src/Unformatted.h"
    printf 'int   ignored( ) { return 0 ; }\n' >"$copy/build-x/Generated.cpp"

    if report="$(check_tree "$copy")"; then
        echo "The check passed a tree with an unformatted file"
        return 1
    fi
    echo "$report"
    if [[ "$report" != *"src/Unformatted.h"* || "$report" == *Formatted.cpp* || "$report" == *Generated.cpp* ||
        "$report" != *"1 file(s)"* ]]; then
        echo "The check did not list exactly the unformatted source file"
        return 1
    fi
    echo "The check finds the planted file and only it"
}

if [[ "${1:-}" == --self-check ]]; then
    self_check
else
    check_tree "$(cd "${1:-$here/..}" && pwd)"
fi
