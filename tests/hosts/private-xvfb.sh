# Sourced by the host checks that take an X server away from a running host. Both need the server's pid,
# so they start it themselves rather than through the display wrapper.

# start_private_xvfb FOLDER: starts Xvfb on a free display (it writes the number to the descriptor it is
# given), waits up to 5 s for it, exports DISPLAY and sets xvfb_pid.
start_private_xvfb() {
    Xvfb -displayfd 3 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(cat "$1/display")"
}

# stop_private_xvfb: takes the server away and waits until it is gone.
stop_private_xvfb() {
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}
