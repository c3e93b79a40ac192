#!/usr/bin/env bash
# The Linux launcher on a Wayland compositor with no X display: weston from
# Debian's packages, its X11 backend nested on an Xvfb that only the test
# uses (to look at the screen and to send keys). The launcher is given
# WAYLAND_DISPLAY and no DISPLAY, and runs where the system's SDL2,
# SDL2_image, libjpeg, libpng and giflib are hidden (without_system_libraries.sh).
#
# Usage: run_wayland_e2e.sh PATH_TO_LAUNCHER [CASE...]
# Each case (tests/harness/harness.sh) starts its own servers; with no CASE
# every case of the table at the end runs. A case's named checks print
# "ok: what" or "not ok: what"; each case prints "PASS name" or "FAIL name:
# why", and the run ends with "wayland-e2e: N passed, N failed, N skipped".
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
# shellcheck source=../../harness/harness.sh
source "$here/../../harness/harness.sh"
[[ $# -ge 1 && -x $1 ]] || { echo "usage: $0 PATH_TO_LAUNCHER [CASE...]" >&2; exit 2; }
launcher=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in weston Xvfb xdpyinfo xdotool xwininfo /usr/bin/convert python3; do
    command -v "$tool" >/dev/null || { echo "wayland-e2e: $tool is missing" >&2; exit 2; }
done

h_begin wayland-e2e "${@:2}"

# The system's copies of the libraries the launcher links in, hidden from it.
bash "$here/without_system_libraries.sh" --list >"$H_ROOT/hidden-libraries"
hide=(/bin/bash "$here/without_system_libraries.sh" "$H_ROOT/hidden-libraries")
/usr/bin/convert "$repo/art/form/background.jpg" rgb:"$H_ROOT/poster.rgb"

# set_up: the case's folders, the medium and a stand-in opener.
set_up() {
    work=$CASE_DIR
    mkdir -p "$work"/{run,home,tmp,bin,medium}
    chmod 700 "$work"/{run,home,tmp}
    cp -R "$repo/art/medium/." "$work/medium/"
    opened=$work/opened
    cat >"$work/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$*" >>'$opened'
EOS
    chmod 755 "$work/bin/xdg-open"
}

# on_weston: the X server the compositor draws into, and the compositor (its
# socket wayland-e2e); then the case.
on_weston() {
    set_up
    h_xvfb 1280x1024x24 || fail "Xvfb did not start"
    h_weston wayland-e2e --backend=x11-backend.so --width=1024 --height=768 ||
        fail "weston did not start: $(tail -5 "$work/wayland-e2e.log")"
    sleep 3  # the shell's panel and background come up
    "$@"
}

launch() {  # launch [NAME=VALUE...]: with the Wayland display only
    local socket=${SOCKET:-wayland-e2e}
    (cd "$work/medium" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" \
        TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY="$socket" LC_ALL=C \
        "HARNESS_CASE=$CASE_DIR" "$@" "${hide[@]}" "$launcher") 2>"$work/err" &
    pid=$!
}
exited() { ! kill -0 "$pid" 2>/dev/null; }

# find_poster: sets PX PY, the poster's top-left corner on the X screen.
find_poster() {
    /usr/bin/import -window root -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || return 1
    [[ ${KEEP_E2E_SCRATCH:-0} == 1 ]] && /usr/bin/convert -size 1280x1024 -depth 8 rgb:"$work/shot.rgb" "$work/shot.png"
    read -r PX PY < <(python3 "$here/find_in_shot.py" "$work/shot.rgb" 1280 1024 "$H_ROOT/poster.rgb" 740) &&
        [[ -n ${PX:-} ]]
}
region() {  # region FILE X Y W H (client coordinates)
    /usr/bin/import -window root -crop "$4x$5+$((PX + $2))+$((PY + $3))" +repage "$1" 2>/dev/null
}
differing() { /usr/bin/compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }
point() { xdotool mousemove $((PX + $1)) $((PY + $2)); }
# libdecor (loaded by SDL for the title bar) says on its own that its
# plugin cannot load: that plugin needs the hidden libpng. The window then
# has no title bar, as on a compositor without decorations.
own_lines() { grep -v -e '^Failed to load plugin' -e '^No plugins found, falling back' "$work/err"; }

# --- The window shows and works --------------------------------------------------
# Keys reach the compositor as events sent to its X window (weston takes no
# XTEST input from the nested server, and a sent pointer button would stop
# it), so the window is worked with the keyboard: Enter on Download, Space on
# the box, Escape. The pointer paths are the same SDL events the X11 tests drive.
case_shows_and_works() {
    local output_window
    output_window=$(xwininfo -root -tree | awk '/Weston Compositor/ { print $1; exit }')
    key() { xdotool key --window "$((output_window))" "$@" 2>/dev/null; sleep 0.3; }
    launch
    poll 10 find_poster || fail "the poster does not show: $(head -c 300 "$work/err")"
    echo "the poster shows at ($PX,$PY) with no X display"
    # The Download button over the poster, as composed: not the poster's pixels there.
    region "$work/download.png" 512 312 160 34
    /usr/bin/convert "$repo/art/form/background.jpg" -crop 160x34+512+312 +repage "$work/under.png"
    h_check "the Download button is drawn over the poster" test "$(differing "$work/download.png" "$work/under.png")" -gt 1500
    h_check "no report line" test -z "$(own_lines)"
    # The whole window: the poster with the Download button's GIF over it,
    # its transparent corners letting the poster through (the box's square,
    # drawn by the program, left out).
    /usr/bin/convert "$repo/art/form/background.jpg" "$repo/art/form/download_normal.gif" \
        -geometry +512+312 -composite -fill black -draw 'rectangle 0,330 40,357' "$work/want.png"
    full_poster() {
        region "$work/got_raw.png" 0 0 740 357 &&
            /usr/bin/convert "$work/got_raw.png" -fill black -draw 'rectangle 0,330 40,357' "$work/got.png" &&
            test "$(differing "$work/want.png" "$work/got.png")" = 0
    }
    h_check "the full poster with the Download button, pixel for pixel" poll 5 full_poster
    # The pointer over Download: the highlight comes, and goes over the poster.
    region "$work/normal.png" 512 312 160 34
    # weston's X11 backend follows the X pointer only once the pointer has
    # entered its X window; the pointer starts inside it, so each look first
    # takes the pointer off weston's window (the X screen is larger) and back.
    lit() {
        xdotool mousemove 1270 1014 && sleep 0.1 && point 589 328 && sleep 0.05 && point 590 328 && sleep 0.2 &&
            region "$work/lit.png" 512 312 160 34 && test "$(differing "$work/normal.png" "$work/lit.png")" -gt 1800
    }
    unlit() {
        point 399 200 && point 400 200 && sleep 0.1 &&
            region "$work/unlit.png" 512 312 160 34 && test "$(differing "$work/normal.png" "$work/unlit.png")" = 0
    }
    h_check "hover: the Download button lights up" poll 10 lit
    h_check "hover: and goes back over the poster" poll 5 unlit
    key space
    h_check "Space on the box writes the marker" poll 5 test -f "$work/tmp/HWGVer.ini"
    key Tab Return
    h_check "Tab, Enter: Download opens the product page" poll 5 grep -qx 'http://www.halvex.com/Halvex2009.asp' "$opened"
    key Escape
    if poll 5 exited; then
        wait "$pid"
        h_check "Escape closes the window: exit status 0" test $? = 0
    else
        h_not_ok "Escape closes the window"
    fi
}

# --- No frame on the screen: one line and status 1, never an invisible window --
# The hint that once kept SDL's Wayland window from getting a surface.
case_no_frame() {
    launch SDL_FRAMEBUFFER_ACCELERATION=0
    poll 10 exited || fail "a window with no frame does not end: still running"
    wait "$pid"
    local status=$?
    h_check "a window with no frame ends with status 1 (got $status)" test "$status" = 1
    h_check "and says so in one line" test "$(grep -c '^launcher: failed: cannot show the window' "$work/err")" = 1
    launch
    h_check "the lock was released: the next start shows" poll 10 find_poster
}

# --- An output of scale 2 -------------------------------------------------------------
# A weston on a larger Xvfb, its output 1024 x 768 logical pixels at scale 2
# (2048 x 1536 real ones). The window follows the output's scale: the 2x
# poster lies on the screen byte for byte, not the 1x one enlarged.
case_scale_2() {
    set_up
    h_xvfb 2200x1600x24 || fail "no Xvfb for scale 2"
    h_weston wayland-e2e-scaled --backend=x11-backend.so --width=1024 --height=768 --scale=2 ||
        fail "weston at scale 2 did not start: $(tail -5 "$work/wayland-e2e-scaled.log")"
    sleep 3
    SOCKET=wayland-e2e-scaled launch
    /usr/bin/convert "$repo/art/form/background_2x.jpg" -depth 8 rgb:"$work/poster_2x.rgb"
    sharp_poster() {
        /usr/bin/import -window root -depth 8 rgb:"$work/shot2.rgb" 2>/dev/null &&
            python3 "$here/find_in_shot.py" "$work/shot2.rgb" 2200 1600 "$work/poster_2x.rgb" 1480 >/dev/null
    }
    h_check "scale 2: the 2x poster, pixel for pixel" poll 15 sharp_poster
    h_check "scale 2: no report line" test -z "$(own_lines)"
}

# --- A compositor without a seat --------------------------------------------------
# weston's headless backend offers no seat (no pointer, no keyboard); SDL's
# Wayland driver would die in SDL_Init there. The launcher says so and ends.
case_no_seat() {
    set_up
    h_weston wayland-e2e-seatless --backend=headless-backend.so --width=1024 --height=768 ||
        fail "weston's headless backend did not start"
    SOCKET=wayland-e2e-seatless launch
    poll 10 exited || fail "no seat: still running"
    wait "$pid"
    local status=$?
    h_check "no seat: the launcher ends with status 1 (got $status), not a crash" test "$status" = 1
    h_check "no seat: one line says why" \
        test "$(grep -c '^launcher: failed: cannot open the display: the Wayland compositor offers no seat' "$work/err")" = 1
}

h_case shows_and_works on_weston case_shows_and_works
h_case no_frame_ends_with_one_line on_weston case_no_frame
h_case scale_2_output case_scale_2
h_case no_seat case_no_seat

h_finish
