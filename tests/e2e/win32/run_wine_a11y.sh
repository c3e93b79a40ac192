#!/usr/bin/env bash
# The Windows launcher without a mouse, under Wine and Xvfb: the keyboard
# (Tab, Shift+Tab, Space, Enter, Escape) and what a screen reader sees
# through MSAA, read by a probe program (msaa_probe.cpp, built with the
# template prefix) that takes the window's client object from another
# process as any MSAA client does.
#
# Usage: run_wine_a11y.sh BUILD_DIR TEMPLATE_DIR [CASE...]   (as run_wine_e2e.sh)
#
# One window start in one copy of the template prefix (wine_lib.sh); the
# steps build on each other, so they are one case of many checks. CTest runs
# it as e2e.wine_a11y.keyboard_msaa.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../harness/harness.sh
source "$here/../../harness/harness.sh"
# shellcheck source=wine_lib.sh
source "$here/wine_lib.sh"

wine_table_begin wine-a11y "$@"

# --- Helpers of this script ---------------------------------------------------------

# probe OUT COMMAND...: runs the probe in the case, its lines in OUT.
probe() {
    local out=$1
    shift
    in_case wine "$(helper msaa_probe.exe)" "$@" 2>/dev/null | tr -d '\r' >"$out"
}
# probe_in_background OUT READY COMMAND...: starts the probe and waits (up to
# 10 s) until it printed the line READY; sets probe_pid. Its output goes
# straight to a file (a pipe would hold the line back until the probe ends).
probe_in_background() {
    local out=$1 ready=$2 i
    shift 2
    : >"$out.raw"
    in_case wine "$(helper msaa_probe.exe)" "$@" >"$out.raw" 2>/dev/null &
    probe_pid=$!
    for ((i = 0; i < 100; i++)); do
        grep -q "^$ready" "$out.raw" && return 0
        sleep 0.1
    done
    return 1
}
probe_finished() {  # probe_finished OUT: waits for the background probe
    wait "$probe_pid"
    tr -d '\r' <"$1.raw" >"$1"
}
line() { grep -m1 "^$2" "$1"; }  # line FILE PREFIX: the first line so starting
has_line() { grep -qxF "$2" "$1"; }
child_field() {  # child_field FILE ID FIELD: a field of child ID's line
    line "$1" "child $2 " | grep -oE "$3=(\"[^\"]*\"|[^ ]*)" | head -n1 | cut -d= -f2- | tr -d '"'
}
states() { child_field "$1" "$2" state | tr ',' '\n'; }
in_state() { states "$1" "$2" | grep -qx "$3"; }  # in_state FILE ID STATE
key() { DISPLAY=$disp xdotool key "$@"; sleep 0.4; }
not() { ! "$@"; }
contains_all() {  # contains_all TEXT PART...: TEXT holds every PART
    local text=$1 part
    shift
    for part; do [[ $text == *"$part"* ]] || return 1; done
}

# dotted_ring FILE: the picture's outermost ring of pixels is a dotted line
# of black and white dots, as the focus rectangle is drawn.
dotted_ring() {
    local w h
    read -r w h < <(identify -format '%w %h' "$1")
    convert "$1" -depth 8 txt:- | awk -v w="$w" -v h="$h" '
        NR > 1 {
            split($1, p, /[,:]/)
            x = p[1]; y = p[2]; c = $3
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                ring++
                if (c == "#000000" || c == "#FFFFFF") dots++
                if (y == 0) top[x] = c
            }
        }
        END {
            for (x = 1; x < w; x++) if (top[x] == top[x - 1]) repeated++
            exit !(ring > 0 && dots == ring && repeated == 0)
        }'
}
# The rings one pixel outside the check box (11,336 13x14) and Download
# (512,312 160x34), in client pixels.
box_ring() { shot "$1" 10 335 15 16; }
download_ring() { shot "$1" 511 311 162 36; }

# --- The case ----------------------------------------------------------------------

case_keyboard_msaa() {
    [[ -f $WINE_MEDIUM/launcher.exe ]] || fail "no medium at $WINE_MEDIUM (the fixture build.medium lays it out)"
    wine_case 1024x768 en_US.UTF-8 || fail "$WINE_CASE_WHY"
    marker=$temp_dir/HWGVer.ini
    # A screen reader's event hook is in place before the window appears.
    probe_in_background "$dir/start_events.txt" watching watch await-window 30 pump 2500 window ||
        fail "the probe does not watch for the window's first events: $(cat "$dir/start_events.txt.raw")"
    # DLL loads are traced to the case's log: oleacc must wait for a client.
    WINEDEBUG=+loaddll launch
    wait_window || fail "the window is not shown: $(grep -v ':loaddll:' "$dir/out.log" | tail -n 3)"
    # Without a window manager the keyboard follows the pointer: it rests on the
    # poster, away from every control.
    move 300 100
    oleacc_loaded() { grep -qiF 'system32\\oleacc.dll' "$dir/out.log"; }
    probe_finished "$dir/start_events.txt"
    # events_in FILE: the probe's event lines, in order, on one line.
    events_in() { grep '^event ' "$1" | tr '\n' ';'; }
    # Wine 8 sends no EVENT_SYSTEM_FOREGROUND: the focus event says whether the
    # window was the foreground window when it came.
    h_check "the window is created, then, in the foreground, the focus is announced on the box" \
        test "$(events_in "$dir/start_events.txt")" = "event create;event focus child=1 foreground=yes;"
    # Wine's own window object answers E_NOTIMPL (0x80004001) to every call;
    # Windows' names the window by its caption.
    window_object=$(line "$dir/start_events.txt" "window object ")
    h_check "the window's own object (OBJID_WINDOW) is there, named by the caption \"$caption\"" \
        eval '[[ $window_object == "window object name=\"$caption\" role=window caption=\"$caption\"" ||
            $window_object == "window object name=\"<hr=0x80004001>\" role=<hr=0x80004001> caption=\"$caption\"" ]]'

    h_check "a start no client asks about loads no oleacc.dll" not grep -qi 'oleacc\.dll' "$dir/out.log"

    box_ring "$dir/box_ring_before.png"
    h_check "no focus rectangle before the first key press" not dotted_ring "$dir/box_ring_before.png"

    # 1. The tree as a screen reader reads it.
    probe "$dir/tree.txt" list focus parent hit 17 342 hit 592 329 hit 300 100
    h_check "oleacc.dll is loaded, from the system folder, once a client asks" oleacc_loaded
    h_check "the client is named after the window and has 4 children" \
        has_line "$dir/tree.txt" "client name=\"$caption\" role=client state=focusable location=$X,$Y,740,357 children=4"
    expected_children=(
        "1|Don't Show This !|checkbutton|$((X + 11)),$((Y + 336)),13,14|Check"
        "2|Download|pushbutton|$((X + 512)),$((Y + 312)),160,34|Press"
        "3|Halvex home page|link|$((X + 608)),$((Y + 24)),73,49|Jump"
        "4|$caption|graphic|$X,$Y,740,357|"
    )
    for row in "${expected_children[@]}"; do
        IFS='|' read -r id name role where action <<<"$row"
        got="$(child_field "$dir/tree.txt" "$id" name)|$(child_field "$dir/tree.txt" "$id" role)"
        got+="|$(child_field "$dir/tree.txt" "$id" location)|$(child_field "$dir/tree.txt" "$id" action)"
        h_check "child $id: \"$name\", $role at $where (screen), default action \"$action\"" \
            test "$got" = "$name|$role|$where|$action"
        h_check "child $id is a simple element" test "$(child_field "$dir/tree.txt" "$id" simple)" = yes
    done
    h_check "the poster's description says what the window offers" \
        contains_all "$(child_field "$dir/tree.txt" 4 description)" Download "home page" "Don't Show This !"
    h_check "the box is focusable, focused and not checked at start" \
        test "$(child_field "$dir/tree.txt" 1 state)" = focused,focusable
    h_check "Download and the link take the focus but do not have it" \
        test "$(child_field "$dir/tree.txt" 2 state),$(child_field "$dir/tree.txt" 3 state)" = focusable,focusable,linked
    h_check "accNavigate walks 1..4 forwards and back" has_line "$dir/tree.txt" "order next=1,2,3,4 previous=4,3,2,1"
    h_check "accFocus names the box" has_line "$dir/tree.txt" "focus child=1"
    h_check "the parent is the window's own accessible object" grep -q '^parent accessible ' "$dir/tree.txt"
    h_check "accHitTest: box, Download, then the poster elsewhere" \
        test "$(grep '^hit ' "$dir/tree.txt" | tr '\n' ' ')" = "hit child=1 hit child=2 hit child=4 "

    # 2. The box's default action is a click: ticked, the marker written, and a
    #    state change announced.
    h_check "no marker before the default action" test ! -e "$marker"
    shot "$dir/box_unticked.png" 11 336 13 14
    probe "$dir/do_box.txt" watch do "Don't Show This !" pump 800 list
    shot "$dir/box_ticked.png" 11 336 13 14
    h_check "accDoDefaultAction on the box succeeds" grep -q '^do child=1 hr=0x00000000$' "$dir/do_box.txt"
    h_check "after it the box is checked and its action is Uncheck" \
        test "$(child_field "$dir/do_box.txt" 1 state)|$(child_field "$dir/do_box.txt" 1 action)" = \
        "focused,checked,focusable|Uncheck"
    h_check "the default action writes the marker, as a click does" test -f "$marker"
    h_check "the state change is announced (EVENT_OBJECT_STATECHANGE, child 1, now checked)" \
        has_line "$dir/do_box.txt" "event state child=1 state=focused,checked,focusable"
    h_check "the window shows the tick without any other input" \
        test "$(differing_pixels "$dir/box_unticked.png" "$dir/box_ticked.png")" -gt 10

    # 3. Tab and Shift+Tab move the focus, which a screen reader hears and sees.
    if probe_in_background "$dir/tab_events.txt" watching watch pump 2500; then
        key Tab
        probe_finished "$dir/tab_events.txt"
        h_check "Tab announces the focus on Download (EVENT_OBJECT_FOCUS, child 2)" \
            has_line "$dir/tab_events.txt" "event focus child=2 foreground=yes"
    else
        h_not_ok "the probe watches the window's events (Tab): $(cat "$dir/tab_events.txt.raw")"
    fi
    probe "$dir/after_tab.txt" focus list
    h_check "after Tab accFocus names Download" has_line "$dir/after_tab.txt" "focus child=2"
    h_check "after Tab Download is focused" in_state "$dir/after_tab.txt" 2 focused
    h_check "after Tab the box is not focused" not in_state "$dir/after_tab.txt" 1 focused
    download_ring "$dir/download_ring.png"
    box_ring "$dir/box_ring_after_tab.png"
    h_check "the focus rectangle is dotted one pixel outside Download" dotted_ring "$dir/download_ring.png"
    h_check "the box has no focus rectangle any more" not dotted_ring "$dir/box_ring_after_tab.png"
    key shift+Tab
    probe "$dir/after_shift_tab.txt" focus
    h_check "Shift+Tab brings the focus back to the box" has_line "$dir/after_shift_tab.txt" "focus child=1"
    box_ring "$dir/box_ring_focused.png"
    h_check "the focus rectangle is around the box" dotted_ring "$dir/box_ring_focused.png"

    # The user goes to another window and comes back: the focused control is
    # announced again, as when the window appeared.
    probe "$dir/return_events.txt" watch away-and-back pump 500
    h_check "another window takes the foreground, then the launcher's comes back" \
        test "$(grep -E '^(away|back) ' "$dir/return_events.txt" | tr '\n' ';')" = \
        "away foreground=other;back foreground=launcher;"
    h_check "coming back announces the focus on the box again" \
        test "$(sed -n '/^away /,$p' "$dir/return_events.txt" | grep '^event ' | tr '\n' ';')" = \
        "event focus child=1 foreground=yes;"

    # 4. Space on the box toggles it as a click does, and each change is
    #    announced with the box's new state.
    probe_in_background "$dir/space_events.txt" watching watch pump 2500 ||
        h_not_ok "the probe watches the window's events (Space): $(cat "$dir/space_events.txt.raw")"
    key space
    h_check "Space on the ticked box unticks it: the marker is deleted" test ! -e "$marker"
    key space
    h_check "Space on the box ticks it: the marker is written" test -f "$marker"
    probe_finished "$dir/space_events.txt"
    h_check "each Space announces the box's change: unchecked, then checked" \
        test "$(events_in "$dir/space_events.txt")" = \
        "event state child=1 state=focused,focusable;event state child=1 state=focused,checked,focusable;"
    probe "$dir/after_space.txt" list
    h_check "the box reads as checked again" in_state "$dir/after_space.txt" 1 checked

    # 5. Enter on Download: the button sinks while the key is held, the product
    #    page opens on its release.
    key Tab
    shot "$dir/download_normal.png" 512 312 160 34
    DISPLAY=$disp xdotool keydown Return
    sleep 0.5
    shot "$dir/download_held.png" 513 313 160 34
    DISPLAY=$disp xdotool keyup Return
    sleep 0.4
    shot "$dir/download_released.png" 512 312 160 34
    convert "$dir/download_normal.png" -crop 120x20+20+7 +repage "$dir/normal_inner.png"
    convert "$dir/download_held.png" -crop 120x20+20+7 +repage "$dir/held_inner.png"
    h_check "Enter held: Download sinks one pixel right and down" \
        test "$(differing_pixels "$dir/normal_inner.png" "$dir/held_inner.png")" -eq 0
    h_check "Enter released: Download comes back" \
        test "$(differing_pixels "$dir/download_normal.png" "$dir/download_released.png")" -eq 0
    if wait_pages 1; then
        h_check "Enter on Download opens $site/Halvex2009.asp" test "$(page 1)" = "$site/Halvex2009.asp"
    else
        h_not_ok "Enter on Download opens $site/Halvex2009.asp (no page opened)"
    fi

    # 6. The link's default action and accSelect.
    probe "$dir/do_link.txt" do "Halvex home page" select "Halvex home page" pump 500 focus
    if wait_pages 2; then
        h_check "the link's default action opens the home page" test "$(page 2)" = "$site/"
    else
        h_not_ok "the link's default action opens the home page (no page opened)"
    fi
    h_check "accSelect(TAKEFOCUS) puts the focus on the link" has_line "$dir/do_link.txt" "focus child=3"

    # 7. Escape closes the window; a client still holding the object gets
    #    errors, not a crash.
    if probe_in_background "$dir/close.txt" "waiting for the window to close" await-close 20; then
        key Escape
        wait_exit 15
        h_check "Escape closes the window and the program ends with 0" test "$status" = 0
        probe_finished "$dir/close.txt"
        h_check "a call on the object after the window went fails cleanly" \
            grep -qE '^after close hr=0x8[0-9a-f]{7} failed$' "$dir/close.txt"
    else
        h_not_ok "the probe holds the object: $(cat "$dir/close.txt.raw")"
    fi
    h_check "no report lines from the run" no_reports
}

h_case keyboard_msaa case_keyboard_msaa

h_finish
