#!/usr/bin/env bash
# End-to-end tests of the Linux launcher's accessible tree: the real program
# under Xvfb on a private session bus started here, read through AT-SPI with
# pyatspi (atspi_probe.py) as a screen reader reads it; and starts without a
# session bus or with accessibility off, which must stay exactly as before.
#
# Usage: run_atspi_e2e.sh PATH_TO_LAUNCHER [CASE...]
# With no CASE every case of the table at the end runs; CTest runs each as a
# test of its own (e2e.atspi.CASE).
#
# Every process a case starts carries ATSPI_E2E=<its case folder> in its
# environment, and so does whatever those start in turn (the bus launcher,
# the accessibility bus, the registry): that is how a case finds what was
# started beside the launcher. The harness (tests/harness/harness.sh) ends
# them all with the case, however it ends.
#
# Prints "PASS name", "FAIL name: why" or "SKIP name: why" per case and ends
# with "atspi-e2e: N passed, N failed, N skipped".
# shellcheck disable=SC2030,SC2031  # a case and the helpers it calls share its subshell
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

[[ $# -ge 1 && -x $1 ]] || { echo "usage: $0 PATH_TO_LAUNCHER [CASE...]" >&2; exit 2; }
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

h_begin atspi-e2e "${@:2}"

# marked_pids PREFIX: processes whose ATSPI_E2E starts with PREFIX.
marked_pids() { h_marked_pids "^ATSPI_E2E=$1"; }

# atspi_case FUNCTION [ARGS...]: FUNCTION as a case on a screen of its own.
atspi_case() {
    MARK=ATSPI_E2E=$CASE_DIR
    on_screen "$SCREEN" "$@"
}

# --- Inside a case ------------------------------------------------------------------

# start_session_bus: a private session bus for the case; sets SESSION_BUS.
start_session_bus() {
    h_session_bus "$MARK" || fail "dbus-daemon did not start or gave no address"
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

h_case tree_of_the_window atspi_case case_tree
h_case check_box_action atspi_case case_check_box_action
h_case tab_moves_focus atspi_case case_tab_moves_focus
h_case no_session_bus_disabled_address atspi_case case_no_accessibility disabled
h_case no_session_bus_no_address atspi_case case_no_accessibility unset
h_case accessibility_off_on_the_session_bus atspi_case case_no_accessibility off
h_case accessibility_bus_named_but_gone atspi_case case_no_accessibility gone
h_case accessibility_bus_named atspi_case case_named_bus

h_finish
