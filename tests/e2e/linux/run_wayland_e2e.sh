#!/usr/bin/env bash
# The Linux launcher on a Wayland compositor with no X display: weston from
# Debian's packages, its X11 backend nested on an Xvfb that only the test
# uses (to look at the screen and to send keys). The launcher is given
# WAYLAND_DISPLAY and no DISPLAY, and runs where the system's SDL2,
# SDL2_image, libjpeg, libpng and giflib are hidden (without_system_libraries.sh).
#
# Usage: run_wayland_e2e.sh PATH_TO_LAUNCHER
# Prints "PASS name" / "FAIL name: why" per check and
# "wayland-e2e: N passed, M failed"; nonzero when any check failed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
[[ $# -eq 1 && -x $1 ]] || { echo "usage: $0 PATH_TO_LAUNCHER" >&2; exit 2; }
launcher=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in weston Xvfb xdotool /usr/bin/convert python3; do
    command -v "$tool" >/dev/null || { echo "wayland-e2e: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d /tmp/wayland-e2e.XXXXXX)
mkdir -p "$work"/{run,home,tmp,bin,medium}
chmod 700 "$work"/{run,home,tmp}
cp -R "$repo/art/medium/." "$work/medium/"
opened=$work/opened
cat >"$work/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$*" >>'$opened'
EOS
chmod 755 "$work/bin/xdg-open"

# The system's copies of the libraries the launcher links in, hidden from it.
bash "$here/without_system_libraries.sh" --list >"$work/hidden-libraries"
hide=(/bin/bash "$here/without_system_libraries.sh" "$work/hidden-libraries")

pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    wait 2>/dev/null
    [[ ${KEEP:-0} == 1 ]] || rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); echo "PASS $name"; else failed=$((failed + 1)); echo "FAIL $name"; fi
}
poll() {  # poll SECONDS COMMAND...
    local end=$(($(date +%s) + $1))
    shift
    until "$@"; do (($(date +%s) > end)) && return 1; sleep 0.1; done
}

# start_xvfb SIZE NAME: an X server of this run's own. The server takes a
# free display itself and says which (-displayfd): a display number picked
# by looking for free ones can be taken by a test running beside this one,
# whose server this run would then share, pointer and all. Sets XVFB_DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -noreset -nolisten tcp 3>"$work/display.$2" >/dev/null 2>&1 &
    pids+=($!)
    poll 10 test -s "$work/display.$2" || return 1
    XVFB_DISPLAY=:$(head -n1 "$work/display.$2")
}

# The X server the compositor draws into, and the compositor.
start_xvfb 1280x1024x24 main || { echo "wayland-e2e: Xvfb did not start"; exit 1; }
export DISPLAY=$XVFB_DISPLAY
poll 10 xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "wayland-e2e: Xvfb does not answer"; exit 1; }
XDG_RUNTIME_DIR=$work/run weston --backend=x11-backend.so --width=1024 --height=768 \
    --socket=wayland-e2e --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
poll 15 test -S "$work/run/wayland-e2e" || { echo "wayland-e2e: weston did not start"; tail -5 "$work/weston.log"; exit 1; }
sleep 3  # the shell's panel and background come up

launch() {  # launch [NAME=VALUE...]: with the Wayland display only
    (cd "$work/medium" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" \
        TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-e2e LC_ALL=C \
        "$@" "${hide[@]}" "$launcher") 2>"$work/err" &
    pid=$!
    pids+=("$pid")
}

/usr/bin/convert "$repo/art/form/background.jpg" rgb:"$work/poster.rgb"
# find_poster: sets PX PY, the poster's top-left corner on the X screen.
find_poster() {
    /usr/bin/import -window root -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || return 1
    [[ ${KEEP:-0} == 1 ]] && /usr/bin/convert -size 1280x1024 -depth 8 rgb:"$work/shot.rgb" "$work/shot.png"
    read -r PX PY < <(python3 "$here/find_in_shot.py" "$work/shot.rgb" 1280 1024 "$work/poster.rgb" 740) &&
        [[ -n ${PX:-} ]]
}
region() {  # region FILE X Y W H (client coordinates)
    /usr/bin/import -window root -crop "$4x$5+$((PX + $2))+$((PY + $3))" +repage "$1" 2>/dev/null
}
differing() { /usr/bin/compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }
point() { xdotool mousemove $((PX + $1)) $((PY + $2)); }

# --- The window shows and works --------------------------------------------------
# Keys reach the compositor as events sent to its X window (weston takes no
# XTEST input from the nested server, and a sent pointer button would stop
# it), so the window is worked with the keyboard: Enter on Download, Space on
# the box, Escape. The pointer paths are the same SDL events the X11 tests drive.
output_window=$(xwininfo -root -tree | awk '/Weston Compositor/ { print $1; exit }')
key() { xdotool key --window "$((output_window))" "$@" 2>/dev/null; sleep 0.3; }
launch
if poll 10 find_poster; then
    passed=$((passed + 1)); echo "PASS the poster shows at ($PX,$PY) with no X display"
    # The Download button over the poster, as composed: not the poster's pixels there.
    region "$work/download.png" 512 312 160 34
    /usr/bin/convert "$repo/art/form/background.jpg" -crop 160x34+512+312 +repage "$work/under.png"
    check "the Download button is drawn over the poster" test "$(differing "$work/download.png" "$work/under.png")" -gt 1500
    # libdecor (loaded by SDL for the title bar) says on its own that its
    # plugin cannot load: that plugin needs the hidden libpng. The window then
    # has no title bar, as on a compositor without decorations.
    own_lines() { grep -v -e '^Failed to load plugin' -e '^No plugins found, falling back' "$work/err"; }
    check "no report line" test -z "$(own_lines)"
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
    check "the full poster with the Download button, pixel for pixel" poll 5 full_poster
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
    check "hover: the Download button lights up" poll 10 lit
    check "hover: and goes back over the poster" poll 5 unlit
    key space
    check "Space on the box writes the marker" poll 5 test -f "$work/tmp/HWGVer.ini"
    key Tab Return
    check "Tab, Enter: Download opens the product page" poll 5 grep -qx 'http://www.halvex.com/Halvex2009.asp' "$opened"
    key Escape
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    if poll 5 ended; then
        wait "$pid"
        check "Escape closes the window: exit status 0" test $? = 0
    else
        failed=$((failed + 1)); echo "FAIL Escape closes the window"
    fi
else
    failed=$((failed + 1)); echo "FAIL the poster shows: $(head -c 300 "$work/err")"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -f "$work/tmp/HWGVer.ini"

# --- No frame on the screen: one line and status 1, never an invisible window --
# The hint that once kept SDL's Wayland window from getting a surface.
launch SDL_FRAMEBUFFER_ACCELERATION=0
exited() { ! kill -0 "$pid" 2>/dev/null; }
if poll 10 exited; then
    wait "$pid"
    status=$?
    check "a window with no frame ends with status 1 (got $status)" test "$status" = 1
    check "and says so in one line" test "$(grep -c '^launcher: failed: cannot show the window' "$work/err")" = 1
else
    failed=$((failed + 1)); echo "FAIL a window with no frame ends: still running"
fi
launch
check "the lock was released: the next start shows" poll 10 find_poster
kill "$pid" 2>/dev/null

# --- An output of scale 2 -------------------------------------------------------------
# A second weston on a larger Xvfb, its output 1024 x 768 logical pixels at
# scale 2 (2048 x 1536 real ones). The window follows the output's scale: the
# 2x poster lies on the screen byte for byte, not the 1x one enlarged.
m=
start_xvfb 2200x1600x24 scaled && m=${XVFB_DISPLAY#:}
if [[ -n $m ]] && poll 10 env DISPLAY=":$m" xdotool getdisplaygeometry >/dev/null 2>&1; then
    XDG_RUNTIME_DIR=$work/run DISPLAY=":$m" weston --backend=x11-backend.so --width=1024 --height=768 \
        --scale=2 --socket=wayland-e2e-scaled --idle-time=0 >"$work/scaled.log" 2>&1 &
    pids+=($!)
    poll 15 test -S "$work/run/wayland-e2e-scaled" && sleep 3
    (cd "$work/medium" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" \
        TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-e2e-scaled LC_ALL=C \
        "${hide[@]}" "$launcher") 2>"$work/err" &
    pid=$!
    pids+=("$pid")
    /usr/bin/convert "$repo/art/form/background_2x.jpg" -depth 8 rgb:"$work/poster_2x.rgb"
    sharp_poster() {
        DISPLAY=":$m" /usr/bin/import -window root -depth 8 rgb:"$work/shot2.rgb" 2>/dev/null &&
            python3 "$here/find_in_shot.py" "$work/shot2.rgb" 2200 1600 "$work/poster_2x.rgb" 1480 >/dev/null
    }
    check "scale 2: the 2x poster, pixel for pixel" poll 15 sharp_poster
    check "scale 2: no report line" test -z "$(own_lines)"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
else
    failed=$((failed + 1)); echo "FAIL scale 2: no second Xvfb"
fi

# --- A compositor without a seat --------------------------------------------------
# weston's headless backend offers no seat (no pointer, no keyboard); SDL's
# Wayland driver would die in SDL_Init there. The launcher says so and ends.
XDG_RUNTIME_DIR=$work/run weston --backend=headless-backend.so --width=1024 --height=768 \
    --socket=wayland-e2e-seatless --idle-time=0 >"$work/headless.log" 2>&1 &
pids+=($!)
if poll 15 test -S "$work/run/wayland-e2e-seatless"; then
    (cd "$work/medium" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" \
        TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-e2e-seatless LC_ALL=C \
        "${hide[@]}" "$launcher") 2>"$work/err" &
    pid=$!
    pids+=("$pid")
    if poll 10 exited; then
        wait "$pid"
        status=$?
        check "no seat: the launcher ends with status 1 (got $status), not a crash" test "$status" = 1
        check "no seat: one line says why" \
            test "$(grep -c '^launcher: failed: cannot open the display: the Wayland compositor offers no seat' "$work/err")" = 1
    else
        failed=$((failed + 1)); echo "FAIL no seat: still running"
    fi
else
    failed=$((failed + 1)); echo "FAIL no seat: weston's headless backend did not start"
fi

echo "wayland-e2e: $passed passed, $failed failed"
((failed == 0))
