#!/usr/bin/env bash
# End-to-end tests of the Linux launcher's accessible tree: the real program
# under Xvfb on a private session bus started here, read through AT-SPI with
# pyatspi (atspi_probe.py) as a screen reader reads it; and starts without a
# session bus or with accessibility off, which must stay exactly as before.
#
# Usage: run_atspi_e2e.sh PATH_TO_LAUNCHER
#
# Every process a case starts carries ATSPI_E2E=<its scratch folder> in its
# environment, and so does whatever those start in turn (the bus launcher,
# the accessibility bus, the registry): that is how a case finds what it left
# behind, and how everything is killed when it ends, however it ends.
#
# Prints "PASS name", "FAIL name: why" or "SKIP name: why" per case and ends
# with "atspi-e2e: N passed, M failed".
# shellcheck disable=SC2030,SC2031  # a case and the helpers it calls share its subshell
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

[[ $# -eq 1 && -x $1 ]] || { echo "usage: $0 PATH_TO_LAUNCHER" >&2; exit 2; }
LAUNCHER=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
MEDIUM_SOURCE=$repo/art/medium
PROBE=$here/atspi_probe.py
SCREEN=1024x768

for tool in Xvfb xdpyinfo xdotool dbus-daemon dbus-send /usr/bin/python3; do
    command -v "$tool" >/dev/null ||
        { echo "atspi-e2e: $tool is missing (xvfb, x11-utils, xdotool, dbus-daemon, dbus-bin)" >&2; exit 2; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "atspi-e2e: python3-pyatspi is missing" >&2; exit 2; }
[[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "atspi-e2e: at-spi2-core is missing" >&2; exit 2; }

WORK_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/atspi-e2e.XXXXXX")
chmod 700 "$WORK_ROOT"

# marked_pids PREFIX: processes whose ATSPI_E2E starts with PREFIX.
marked_pids() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -q "^ATSPI_E2E=$1" && alive "$pid" && echo "$pid"
    done
}

kill_marked() {
    local pids
    pids=$(marked_pids "$1")
    [[ -n $pids ]] || return 0
    # shellcheck disable=SC2086  # one pid per word
    kill -KILL $pids 2>/dev/null
    poll 3 test -z "$(marked_pids "$1")"
}

trap 'kill_marked "$WORK_ROOT/"; stop_all_xvfb; [[ ${KEEP_E2E_SCRATCH:-0} == 1 ]] || rm -rf "$WORK_ROOT"' EXIT
trap 'exit 130' INT TERM

passed=0 failed=0 skipped=0

run_case() {
    local name=$1
    shift
    if ! xvfb_for "$SCREEN"; then
        failed=$((failed + 1))
        echo "FAIL $name: no Xvfb could be started"
        return
    fi
    CASE_DIR=$(mktemp -d "$WORK_ROOT/case.XXXXXX")
    chmod 700 "$CASE_DIR"
    (
        export DISPLAY=$DISPLAY_FOR
        XVFB_LOG=$XVFB_LOG_FOR
        MARK=ATSPI_E2E=$CASE_DIR
        trap 'end_case_processes; kill_marked "$CASE_DIR"' EXIT
        set_up_case_dir
        park_pointer "${SCREEN#*x}"
        "$@"
    ) >"$CASE_DIR.log" 2>&1
    local rc=$? why
    why=$(cat "$CASE_DIR/why" 2>/dev/null)
    case $rc in
        0) passed=$((passed + 1)); echo "PASS $name" ;;
        77) skipped=$((skipped + 1)); echo "SKIP $name: $why" ;;
        *) failed=$((failed + 1)); echo "FAIL $name: ${why:-exit status $rc, see $CASE_DIR.log}" ;;
    esac
}

# --- Inside a case ------------------------------------------------------------------

# start_session_bus: a private session bus for the case; sets SESSION_BUS.
start_session_bus() {
    local out
    out=$(env -i PATH=/usr/bin:/bin HOME="$CASE_DIR/home" XDG_RUNTIME_DIR="$CASE_DIR/run" DISPLAY="$DISPLAY" \
        "$MARK" dbus-daemon --session --fork --print-address=1) || fail "dbus-daemon did not start"
    SESSION_BUS=$(head -n 1 <<<"$out")
    [[ -n $SESSION_BUS ]] || fail "dbus-daemon gave no address"
}

# on_session_bus COMMAND...: runs COMMAND as a client of the case's buses.
on_session_bus() {
    env DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS" ${A11Y_BUS:+AT_SPI_BUS_ADDRESS="$A11Y_BUS"} "$MARK" "$@"
}

a11y_bus_call() {  # METHOD ARGS...: a method of org.a11y.Bus; the reply on stdout
    on_session_bus dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "$@"
}

# enable_accessibility: what the desktop's accessibility switch does; starts
# the bus launcher. Sets A11Y_BUS for the probe, which would otherwise look
# for the bus on the shared X server's root window.
enable_accessibility() {
    a11y_bus_call org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null || fail "cannot enable accessibility on the session bus"
    A11Y_BUS=$(a11y_bus_call org.a11y.Bus.GetAddress | tr -d ' ')
    [[ -n $A11Y_BUS ]] || fail "the bus launcher gave no accessibility bus"
}

probe() { on_session_bus timeout 20 /usr/bin/python3 "$PROBE" "$@"; }

# tree_line NAME: the probe's line for the child NAME (sets LINE and its
# fields ROLE STATES BOX ACTIONS DESCRIPTION INDEX).
tree_line() {
    LINE=$(probe tree | awk -F'\x1f' -v n="$1" 'NR > 1 && $1 == n') || true
    [[ -n $LINE ]] || fail "no child named '$1' in the tree"
    IFS=$'\x1f' read -r _ ROLE STATES BOX ACTIONS DESCRIPTION INDEX <<<"$LINE"
}

has_state() { [[ ,$STATES, == *",$1,"* ]]; }

# launch_accessible: the launcher on the case's session bus with accessibility
# on, its window up and its application on the accessibility bus.
launch_accessible() {
    start_session_bus
    enable_accessibility
    launch "$MARK" DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS"
    expect_window
    probe tree >"$CASE_DIR/tree" || fail "the launcher's application is not on the accessibility bus"
}

expect_window() {
    wait_window || fail "no window within 5 s; stderr: $(head -c 300 "$LAST_ERR")"
    alive "$LAST_PID" || fail "the launcher ended after showing its window"
}

focus_window() {
    timeout 5 xdotool windowfocus --sync "$WIN" 2>/dev/null ||
        skip "the window cannot be given the keyboard focus without a window manager"
}

expect_quiet() {
    [[ ! -s $LAST_ERR ]] || fail "$1: the launcher wrote: $(head -c 300 "$LAST_ERR")"
}

# --- Cases ---------------------------------------------------------------------------

# The application, its frame and the frame's children: names, roles, states,
# places and actions, in the window's Tab order and then the poster.
case_tree() {
    launch_accessible
    local head
    head=$(head -n 1 "$CASE_DIR/tree")
    IFS=$'\x1f' read -r app_name app_role frame_name frame_role frame_states frame_box frame_index <<<"$head"
    [[ $app_name == launcher && $app_role == application ]] || fail "application is '$app_name' ($app_role)"
    [[ $frame_name == "$CAPTION" && $frame_role == frame && $frame_index == 0 ]] ||
        fail "frame is '$frame_name' ($frame_role, index $frame_index)"
    [[ $frame_box == "$WIN_X,$WIN_Y,$WIN_W,$WIN_H" ]] ||
        fail "frame at $frame_box, the window at $WIN_X,$WIN_Y,$WIN_W,$WIN_H"
    STATES=$frame_states
    for state in enabled visible showing; do has_state $state || fail "frame not $state: $STATES"; done

    local names
    names=$(awk -F'\x1f' 'NR > 1 { print $1 }' "$CASE_DIR/tree" | paste -sd '|')
    [[ $names == "Don't Show This !|Download|Halvex home page|$CAPTION" ]] || fail "children: $names"

    local name role action index=0 x y w h
    while IFS='|' read -r name role action; do
        tree_line "$name"
        [[ $ROLE == "$role" ]] || fail "$name: role $ROLE, not $role"
        [[ $INDEX == "$index" ]] || fail "$name: index in parent $INDEX, not $index"
        [[ $ACTIONS == "$action" ]] || fail "$name: actions '$ACTIONS', not '$action'"
        for state in enabled sensitive visible showing focusable; do
            has_state $state || fail "$name not $state: $STATES"
        done
        IFS=, read -r x y w h <<<"$BOX"
        ((w > 0 && h > 0 && x >= WIN_X && y >= WIN_Y && x + w <= WIN_X + WIN_W && y + h <= WIN_Y + WIN_H)) ||
            fail "$name at $BOX, outside the window at $WIN_X,$WIN_Y,$WIN_W,$WIN_H"
        index=$((index + 1))
    done <<EOF
Don't Show This !|check box|Check
Download|push button|Press
Halvex home page|link|Jump
EOF
    tree_line "Don't Show This !"
    has_state focused || fail "the box, first in Tab order, is not focused: $STATES"
    has_state checked && fail "the box is checked before any tick: $STATES"
    tree_line Download
    has_state focused && fail "Download focused as well as the box: $STATES"

    tree_line "$CAPTION"
    [[ $ROLE == image && $BOX == "$WIN_X,$WIN_Y,$WIN_W,$WIN_H" && -z $ACTIONS ]] ||
        fail "poster: $ROLE at $BOX with actions '$ACTIONS'"
    [[ $DESCRIPTION == *Download* ]] || fail "poster description: '$DESCRIPTION'"
    has_state focusable && fail "the poster takes the focus: $STATES"
    # A screen reader's review reads an image through its own interface.
    local image description size place
    image=$(probe image "$CAPTION")
    IFS=$'\x1f' read -r description size place <<<"$image"
    [[ $description == "$DESCRIPTION" && $size == "$WIN_W,$WIN_H" && $place == "$WIN_X,$WIN_Y" ]] ||
        fail "the poster as an image: '$image'"
    expect_quiet "with accessibility on"
}

# The box's action does what a click does: the marker, then the state.
case_check_box_action() {
    launch_accessible
    local marker=$CASE_DIR/tmp/HWGVer.ini
    probe action "Don't Show This !" || fail "the box's action failed"
    poll 3 test -f "$marker" || fail "no marker after the box's action"
    cmp -s "$marker" <(printf 'HWG2009\r\n') || fail "marker holds '$(od -An -c "$marker" | tr -s ' ')'"
    tree_line "Don't Show This !"
    has_state checked || fail "the box is not checked after its action: $STATES"
    [[ $ACTIONS == Uncheck ]] || fail "the ticked box's action is '$ACTIONS'"
    alive "$LAST_PID" || fail "the launcher ended after the action"
}

# A bus named by AT_SPI_BUS_ADDRESS is joined without asking a session bus.
case_named_bus() {
    start_session_bus
    enable_accessibility
    launch "$MARK" DBUS_SESSION_BUS_ADDRESS=disabled: AT_SPI_BUS_ADDRESS="$A11Y_BUS"
    expect_window
    probe tree >"$CASE_DIR/tree" || fail "the launcher is not on the named accessibility bus"
    expect_quiet "on a named bus"
}

# Tab moves the keyboard focus, and the focus state and event follow it.
case_tab_moves_focus() {
    launch_accessible
    focus_window
    local events=$CASE_DIR/focus-events
    probe focus-events 6 >"$events" &
    local listener=$!
    poll 5 grep -q '^listening$' "$events" || fail "the focus listener did not start"
    xdotool key Tab
    poll 3 grep -qx Download "$events" || fail "no focus event for Download: $(paste -sd '|' "$events")"
    tree_line Download
    has_state focused || fail "Download is not focused after Tab: $STATES"
    tree_line "Don't Show This !"
    has_state focused && fail "the box kept the focus after Tab: $STATES"
    xdotool key shift+Tab
    poll 3 grep -qx "Don't Show This !" "$events" || fail "no focus event for the box after Shift+Tab"
    wait "$listener"
}

# With no session bus, or one where accessibility is off, a start is what it
# was: the window, not one line more, nothing else running, and none of the
# accessibility libraries loaded. (The window is not closed here: closing it
# with Escape under Xvfb now and then ends in an X error from SDL on every
# path, with or without the bridge.)
case_no_accessibility() {  # KIND: disabled | unset | off | gone
    local kind=$1
    case $kind in
        disabled) launch "$MARK" DBUS_SESSION_BUS_ADDRESS=disabled: ;;
        gone) launch "$MARK" DBUS_SESSION_BUS_ADDRESS=disabled: AT_SPI_BUS_ADDRESS="unix:path=$CASE_DIR/run/gone" ;;
        unset) launch "$MARK" ;;
        off)
            start_session_bus
            launch "$MARK" DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS"
            ;;
    esac
    expect_window
    sleep 0.5  # time for anything it would start to show itself
    local maps
    maps=$(cat "/proc/$LAST_PID/maps")
    [[ $maps != *libatk* ]] || fail "$kind: ATK was loaded"
    local pid others=()
    for pid in $(marked_pids "$CASE_DIR"); do
        [[ $pid == "$LAST_PID" ]] && continue
        local command
        command=$(tr '\0' ' ' <"/proc/$pid/cmdline")
        case $kind:$command in
            # Without an address SDL's own D-Bus use launches a session bus
            # (dbus-launch and its daemon): not this code's doing.
            unset:*dbus-launch* | "unset:/usr/bin/dbus-daemon --syslog-only"*) continue ;;
            "off:dbus-daemon --session"*) continue ;;  # the case's own bus
        esac
        others+=("$pid $command")
    done
    ((${#others[@]} == 0)) || fail "$kind: left running: ${others[*]}"
    expect_quiet "$kind"
}

run_case "tree of the window" case_tree
run_case "the check box's action" case_check_box_action
run_case "Tab moves the focus" case_tab_moves_focus
run_case "no session bus (disabled address)" case_no_accessibility disabled
run_case "no session bus (no address)" case_no_accessibility unset
run_case "accessibility off on the session bus" case_no_accessibility off
run_case "an accessibility bus named but gone" case_no_accessibility gone
run_case "an accessibility bus named" case_named_bus

echo "atspi-e2e: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
