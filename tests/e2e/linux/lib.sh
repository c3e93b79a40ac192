# shellcheck shell=bash disable=SC2034  # the variables are read by the scripts
# Helpers of the Linux end-to-end scripts over the harness
# (tests/harness/harness.sh): case folders, starting the launcher, waiting
# for its window, screenshots and pointer work. Sourced, not run.

# shellcheck source=../../harness/harness.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../harness" && pwd)/harness.sh"

readonly CAPTION="Halvex Web Guard 2009"
readonly CAPTION_RE="^Halvex Web Guard 2009\$"
readonly SITE="http://www.halvex.com"

display_is_up() { xdpyinfo -display "$1" >/dev/null 2>&1; }

# on_screen WxH FUNCTION [ARGS...]: FUNCTION as a case on an Xvfb of that size
# of the case's own (its log names each client's process), in a prepared
# case folder, the pointer parked away from the window.
on_screen() {
    local screen=$1
    shift
    h_xvfb "$screen" -audit 2 || fail "no Xvfb of $screen could be started"
    set_up_case_dir
    park_pointer "${screen#*x}"
    "$@"
}

# --- Inside a case ---------------------------------------------------------------
# A case (tests/harness/harness.sh) runs with these set up by on_screen:
#   CASE_DIR   its folder (mode 700) holding home/ tmp/ run/ medium/ bin/
#   OPENED     the file the stand-in opener appends to
#   DISPLAY    the case's X display
#   XVFB_LOG   that server's log of client connections
# and ends by `fail WHY` (exit 1), `skip WHY` (exit 77) or returning 0.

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
            "HARNESS_CASE=$CASE_DIR" "$@" "${LAUNCH_WRAPPER[@]}" "$LAUNCHER") 2>"$LAST_ERR" &
    LAST_PID=$!
    LAUNCHED+=("$LAST_PID")
}

end_case_processes() {
    local pid
    for pid in "${LAUNCHED[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    for pid in "${LAUNCHED[@]}"; do wait "$pid" 2>/dev/null; done
    LAUNCHED=()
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
