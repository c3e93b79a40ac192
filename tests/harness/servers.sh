# shellcheck shell=bash
# Servers a case starts for itself: Xvfb, weston, a session bus. Each carries
# the case's marker and ends with the case.

# h_xvfb WxH[xDEPTH] [XVFB_ARGS...]: an X server of the case's own. The server
# takes a free display itself and says which (-displayfd): a number picked by
# looking for free ones can be taken by a test running beside this one, whose
# server the case would then share, pointer and all. Exports DISPLAY; sets
# XVFB_PID and XVFB_LOG, the server's stderr (with -audit 2, a line for each
# client with its process id).
h_xvfb() {
    local screen=$1
    shift
    [[ $screen == *x*x* ]] || screen=${screen}x24
    local n=${H_XVFB_COUNT:-0}
    H_XVFB_COUNT=$((n + 1))
    local number=$CASE_DIR/xvfb.$n.display
    XVFB_LOG=$CASE_DIR/xvfb.$n.log
    Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp "$@" 3>"$number" >/dev/null 2>"$XVFB_LOG" &
    XVFB_PID=$!
    poll 10 test -s "$number" || { kill "$XVFB_PID" 2>/dev/null; return 1; }
    DISPLAY=:$(head -n 1 "$number")
    export DISPLAY
    poll 10 xdpyinfo >/dev/null 2>&1
}

# h_weston SOCKET [WESTON_ARGS...]: a compositor on the case's runtime folder
# ($CASE_DIR/run), its log in $CASE_DIR/SOCKET.log; waits for its socket.
h_weston() {
    local socket=$1
    shift
    mkdir -p "$CASE_DIR/run" && chmod 700 "$CASE_DIR/run"
    XDG_RUNTIME_DIR=$CASE_DIR/run weston "$@" --socket="$socket" --idle-time=0 >"$CASE_DIR/$socket.log" 2>&1 &
    poll 15 test -S "$CASE_DIR/run/$socket"
}

# h_session_bus [NAME=VALUE...]: a private session bus in a clean environment
# (the case's HOME and runtime folder, DISPLAY, the given variables); sets
# SESSION_BUS to its address.
h_session_bus() {
    local out
    mkdir -p "$CASE_DIR/home" "$CASE_DIR/run" && chmod 700 "$CASE_DIR/home" "$CASE_DIR/run"
    out=$(env -i PATH=/usr/bin:/bin HOME="$CASE_DIR/home" XDG_RUNTIME_DIR="$CASE_DIR/run" DISPLAY="${DISPLAY:-}" \
        "HARNESS_CASE=$CASE_DIR" "$@" dbus-daemon --session --fork --print-address=1) || return 1
    SESSION_BUS=$(head -n 1 <<<"$out")
    [[ -n $SESSION_BUS ]]
}
