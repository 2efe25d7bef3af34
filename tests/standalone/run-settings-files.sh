#!/usr/bin/env bash
# The standalone app starts, whatever is in the place of its settings file. A damaged file (one that
# JUCE's own code would crash on, hang on or throw away) is moved aside to a ".damaged" copy, keeping any
# earlier copy, and the app starts with its defaults; a FIFO is neither read nor written; a symbolic link
# stays a link and the app reads and writes the file it points to.
# Runs on a display with a window manager (tests/support/run-on-display.sh).
# Usage: run-settings-files.sh APP PROBE
set -euo pipefail
app=$1
probe=$2

source "$(dirname "$0")/app-session.sh"

dotfiles="$work/dotfiles"
start_jackd

fresh_folders() {
    rm -rf "$HOME/.config" "$dotfiles"
    mkdir -p "$HOME/.config" "$dotfiles"
}

# holds_only FOLDER NAME...: the folder holds these entries and nothing else (no temporary files left).
holds_only() {
    local folder=$1 expected actual
    shift
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(ls -A "$folder" | sort)
    [ "$actual" = "$expected" ] && pass "$folder holds only $*" || fail "$folder holds: $(echo $actual)"
}

# same_file WHAT A B: the two files have the same bytes.
same_file() {
    cmp -s "$2" "$3" && pass "$1" || fail "$1: $3 differs from $2"
}

# damaged_settings KIND: a settings file of the kind that took the app down at every start.
damaged_settings() {
    case $1 in
        negative-state-length | huge-state-length)
            local length=-1
            [ "$1" = huge-state-length ] && length=4000000000
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
            printf '  <VALUE name="filterState" val="%s.AAAA"/>\n</PROPERTIES>\n' "$length"
            ;;
        deep-nesting)
            python3 -c 'n = 50000; print("<PROPERTIES>" + "<a>" * n + "</a>" * n + "</PROPERTIES>")'
            ;;
        many-entries)
            python3 -c 'print("<PROPERTIES>" + "".join("<VALUE name=\"k%d\"/>" % i for i in range(40000)) + "</PROPERTIES>")'
            ;;
    esac
}

# A damaged file: the app starts with the defaults, and the file is kept as it was beside the new one.
# The first case also finds an earlier damaged copy in place, which must survive.
for kind in negative-state-length huge-state-length deep-nesting many-entries; do
    echo "--- $kind"
    fresh_folders
    damaged_settings $kind >"$settings"
    cp "$settings" "$work/original"
    copy="$settings.damaged"
    if [ $kind = negative-state-length ]; then
        echo "an earlier damaged copy" >"$copy"
        cp "$copy" "$work/earlier"
        copy="$settings.damaged-2"
    fi
    start_app && quit_app close || continue
    same_file "the damaged file is kept as it was" "$work/original" "$copy"
    [ $kind = negative-state-length ] && same_file "the earlier damaged copy is kept" "$work/earlier" "$settings.damaged"
    saved bypass 0
    saved compress 30
done

echo "--- FIFO"
fresh_folders
mkfifo "$settings"
start_app && quit_app TERM || true
[ -p "$settings" ] && pass "the FIFO is still in place" || fail "the FIFO was replaced"
holds_only "$HOME/.config" "$(basename "$settings")"

echo "--- symbolic link to a settings file"
fresh_folders
write_unmuted_settings "$dotfiles/zororeva.settings"
ln -s "$dotfiles/zororeva.settings" "$settings"
if start_app; then
    click_bypass_led
    quit_app close || true
fi
[ "$(readlink "$settings")" = "$dotfiles/zororeva.settings" ] && pass "the link is still a link to its file" ||
    fail "the link was replaced"
saved bypass 1
holds_only "$HOME/.config" "$(basename "$settings")"
holds_only "$dotfiles" zororeva.settings

echo "--- relative symbolic link to a damaged file"
fresh_folders
damaged_settings negative-state-length >"$dotfiles/zororeva.settings"
cp "$dotfiles/zororeva.settings" "$work/original"
ln -s ../../dotfiles/zororeva.settings "$settings"
start_app && quit_app close || true
[ "$(readlink "$settings")" = ../../dotfiles/zororeva.settings ] && pass "the link is still a link to its file" ||
    fail "the link was replaced"
same_file "the damaged file is kept as it was, beside the file it was" "$work/original" \
    "$dotfiles/zororeva.settings.damaged"
saved compress 30
holds_only "$HOME/.config" "$(basename "$settings")"

exit $status
