#!/usr/bin/env bash
# The display wrapper: it runs the command on a display that a window manager manages, whatever the
# caller's locale, and passes the command's exit status on. When the window manager exits at once or
# never manages the screen, it fails with a one-line reason, never runs the command and leaves no
# process behind.
# Usage: check-run-on-display.sh run-on-display.sh --probe PROBE
set -uo pipefail
wrapper=("$@")
probe=$3
source "$(dirname "$0")/script-checks.sh"

# on_display CASE [VARIABLE=VALUE...]: runs the wrapper in that environment on a command that proves the
# window manager manages its display, records the display's number and exits with status 7.
on_display() {
    local name=$1
    shift
    status=0
    env "$@" "${wrapper[@]}" sh -c '"$0" --timeout 1 && echo "${DISPLAY#:}" >"$1" && exit 7' \
        "$probe" "$work/$name.display" 2>"$work/$name.err" || status=$?
}

for locale in "C.UTF-8" "unset"; do
    if [ "$locale" = unset ]; then
        on_display "$locale" -u LANG -u LC_ALL -u LC_CTYPE
    else
        on_display "$locale" LANG="$locale" LC_ALL="$locale"
    fi
    number=$(cat "$work/$locale.display" 2>/dev/null)
    expect "locale $locale: the command ran on a managed display and its status came back" \
        '[ $status -eq 7 ] && [ -n "$number" ]'
    expect "locale $locale: the display is gone afterwards" '[ ! -e "/tmp/.X$number-lock" ]'
    [ -s "$work/$locale.err" ] && cat "$work/$locale.err"
done

cat >"$work/exiting-wm" <<'WM'
#!/bin/sh
echo "twm:  unable to open fontset \"variable\"" >&2
exit 3
WM
cat >"$work/idle-wm" <<WM
#!/bin/sh
echo \$\$ >"$work/idle-wm.pid"
exec sleep 60
WM
chmod +x "$work/exiting-wm" "$work/idle-wm"

# refused CASE EXPECTED_LINE [VARIABLE=VALUE...]
refused() {
    local name=$1 line=$2
    shift 2
    status=0
    env "$@" "${wrapper[@]}" touch "$work/$name.ran" 2>"$work/$name.err" || status=$?
    expect "$name: exit status $status is not 0" '[ $status -ne 0 ]'
    expect "$name: one line: $(head -n 1 "$work/$name.err")" \
        '[ "$(cat "$work/$name.err")" = "$line" ]'
    expect "$name: the command did not run" '[ ! -e "$work/$name.ran" ]'
}

refused "window manager exits at once" \
    'run-on-display: the window manager (exiting-wm) exited with status 3 before managing the screen: twm:  unable to open fontset "variable"' \
    ZORO_WINDOW_MANAGER="$work/exiting-wm"
refused "window manager never manages" \
    'run-on-display: the window manager (idle-wm) did not manage the screen within 1 s' \
    ZORO_WINDOW_MANAGER="$work/idle-wm" ZORO_DISPLAY_TIMEOUT=1
idle_pid=$(cat "$work/idle-wm.pid" 2>/dev/null)
expect "window manager never manages: it was stopped" '[ -n "$idle_pid" ] && ! kill -0 "$idle_pid" 2>/dev/null'

finish
