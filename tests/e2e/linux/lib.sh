# shellcheck shell=bash disable=SC2034  # the variables are read by run_linux_e2e.sh
# Helpers of run_linux_e2e.sh: X servers, scratch folders, starting the
# launcher, waiting for its window, screenshots and pointer work.
# Sourced, not run.

readonly CAPTION="Halvex Web Guard 2009"
readonly CAPTION_RE="^Halvex Web Guard 2009\$"
readonly SITE="http://www.halvex.com"

# --- X servers -----------------------------------------------------------------
# One Xvfb per screen size, started on first use and kept for the whole run.
# xvfb_for sets DISPLAY_FOR and XVFB_LOG_FOR, the server's log of clients.

declare -A XVFB_DISPLAY=()  # "WxH" -> ":N"
XVFB_PIDS=()

display_is_up() { xdpyinfo -display "$1" >/dev/null 2>&1; }

# xvfb_for WxH: sets DISPLAY_FOR to the display of a server of that size.
xvfb_for() {
    local size=$1
    if [[ -n ${XVFB_DISPLAY[$size]:-} ]]; then
        DISPLAY_FOR=${XVFB_DISPLAY[$size]}
        XVFB_LOG_FOR=$WORK_ROOT/xvfb.${DISPLAY_FOR#:}.log
        return 0
    fi
    local n pid i
    for ((n = 60; n < 200; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        # Audit level 2 logs every client's connection with its process id.
        Xvfb ":$n" -screen 0 "${size}x24" -noreset -nolisten tcp -audit 2 >/dev/null 2>"$WORK_ROOT/xvfb.$n.log" &
        pid=$!
        for ((i = 0; i < 100; i++)); do
            display_is_up ":$n" && break
            kill -0 "$pid" 2>/dev/null || break  # lost a race for the number
            sleep 0.05
        done
        if display_is_up ":$n" && kill -0 "$pid" 2>/dev/null; then
            XVFB_PIDS+=("$pid")
            XVFB_DISPLAY[$size]=":$n"
            DISPLAY_FOR=":$n"
            XVFB_LOG_FOR=$WORK_ROOT/xvfb.$n.log
            return 0
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    return 1
}

stop_all_xvfb() {
    local pid
    for pid in "${XVFB_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${XVFB_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    XVFB_PIDS=()
}

# --- Inside a case ---------------------------------------------------------------
# A case runs in a subshell with these set up by run_case:
#   CASE_DIR   scratch folder (mode 700) holding home/ tmp/ run/ medium/ bin/
#   OPENED     the file the stand-in opener appends to
#   DISPLAY    the case's X display
#   XVFB_LOG   that server's log of client connections
# and ends by `fail WHY` (exit 1), `skip WHY` (exit 77) or returning 0.

fail() { printf '%s\n' "$*" >"$CASE_DIR/why"; exit 1; }
skip() { printf '%s\n' "$*" >"$CASE_DIR/why"; exit 77; }

LAUNCHED=()  # every launcher started by this case
LAST_PID=
LAST_ERR=
LAUNCH_COUNT=0

set_up_case_dir() {
    mkdir -p "$CASE_DIR"/{home,tmp,run,medium,bin,nobin}
    chmod 700 "$CASE_DIR"/{home,tmp,run}
    cp -R "$MEDIUM_SOURCE"/. "$CASE_DIR/medium/"
    OPENED=$CASE_DIR/opened
    # The stand-in opener: one line per call, the arguments separated by tabs.
    cat >"$CASE_DIR/bin/xdg-open" <<EOF
#!/bin/sh
{ sep=''; for a in "\$@"; do printf '%s%s' "\$sep" "\$a"; sep='	'; done; printf '\n'; } >>'$OPENED'
EOF
    chmod 755 "$CASE_DIR/bin/xdg-open"
}

# launch [NAME=VALUE...]: starts the launcher from the medium folder with a
# clean environment (the case's HOME, TMPDIR, XDG_RUNTIME_DIR, DISPLAY and the
# stand-in opener first on PATH) plus the given variables, which may override
# those, through LAUNCH_WRAPPER (a command that execs its arguments; the
# launcher keeps the process id). Sets LAST_PID and LAST_ERR (its stderr).
LAUNCH_WRAPPER=()
launch() {
    LAUNCH_COUNT=$((LAUNCH_COUNT + 1))
    LAST_ERR=$CASE_DIR/stderr.$LAUNCH_COUNT
    (cd "$CASE_DIR/medium" &&
        exec env -i PATH="$CASE_DIR/bin:/usr/bin:/bin" HOME="$CASE_DIR/home" \
            TMPDIR="$CASE_DIR/tmp" XDG_RUNTIME_DIR="$CASE_DIR/run" DISPLAY="$DISPLAY" \
            "$@" "${LAUNCH_WRAPPER[@]}" "$LAUNCHER") 2>"$LAST_ERR" &
    LAST_PID=$!
    LAUNCHED+=("$LAST_PID")
}

end_case_processes() {
    local pid
    for pid in "${LAUNCHED[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    for pid in "${LAUNCHED[@]}"; do wait "$pid" 2>/dev/null; done
    LAUNCHED=()
}

# alive PID: running, not merely waiting to be reaped.
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

# exit_status_within PID SECONDS: sets EXIT_STATUS, or fails when the process
# is still running after SECONDS.
exit_status_within() {
    local pid=$1 end_ms=$(($(date +%s%N) / 1000000 + $2 * 1000))
    while alive "$pid"; do
        (($(date +%s%N) / 1000000 > end_ms)) && return 1
        sleep 0.02
    done
    wait "$pid"
    EXIT_STATUS=$?
    return 0
}

# poll SECONDS COMMAND...: runs COMMAND until it succeeds or time runs out.
poll() {
    local end_ms=$(($(date +%s%N) / 1000000 + $1 * 1000))
    shift
    while true; do
        "$@" && return 0
        (($(date +%s%N) / 1000000 > end_ms)) && return 1
        sleep 0.03
    done
}

line_count() { [[ -f $1 ]] && wc -l <"$1" || echo 0; }
has_lines() { (($(line_count "$1") >= $2)); }

# connected_to_display PID: the case's X server saw a client of that process.
connected_to_display() { grep -q "connected from .* pid=$1 )" "$XVFB_LOG"; }

visible_windows() { xdotool search --onlyvisible --name "$CAPTION_RE" 2>/dev/null | wc -l; }

# wait_window: waits (5 s at most) for the launcher's window and sets WIN,
# WIN_X, WIN_Y, WIN_W, WIN_H. Returns 1 when none appears.
wait_window() {
    WIN=$(timeout 5 xdotool search --sync --onlyvisible --name "$CAPTION_RE" 2>/dev/null | head -n 1)
    [[ -n $WIN ]] || return 1
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
    : "$SCREEN" "$WINDOW"
}

# The pointer where no window of the launcher lies on any tested screen:
# left of a window at x 193 or 81, below one at (0,0) that is 357 high.
park_pointer() { xdotool mousemove 0 "$(($1 - 1))"; }

# Client coordinates to the screen.
point() { xdotool mousemove $((WIN_X + $1)) $((WIN_Y + $2)); }
click_at() { point "$1" "$2" && xdotool click "${3:-1}"; }

# shot FILE X Y W H: the screen's pixels of a client rectangle.
shot() {
    /usr/bin/import -window root -crop "$4x$5+$((WIN_X + $2))+$((WIN_Y + $3))" +repage "$1" 2>/dev/null
}

# differing FILE_A FILE_B: the number of pixels that differ (exactly).
differing() {
    local out
    out=$(/usr/bin/compare -metric AE "$1" "$2" null: 2>&1)
    (($? > 1)) && { echo -1; return 1; }
    awk '{ printf "%d\n", $1 }' <<<"$out"
}

# crop FILE X Y W H OUT: a part of a saved shot.
crop() { /usr/bin/convert "$1" -crop "$4x$5+$2+$3" +repage "$6"; }

same_as() { [[ $(differing "$1" "$2") == 0 ]]; }

# colour_at X Y: "R,G,B" of a client pixel on the screen.
colour_at() {
    /usr/bin/import -window root -crop "1x1+$((WIN_X + $1))+$((WIN_Y + $2))" +repage \
        -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info: 2>/dev/null
}
