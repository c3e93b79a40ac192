#!/bin/bash
# The medium's program on one desktop of the system this runs on: started
# through the medium's autorun as a desktop does, with a clean environment,
# on X11 (an Xvfb of its own) or on Wayland (weston nested on an Xvfb that
# only this script looks at and types into; the program gets WAYLAND_DISPLAY
# and no DISPLAY). Run inside the Debian roots of run_userland.sh, and on the
# machine itself for the picture they are held to.
#
# Usage: desktop_checks.sh x11|wayland MEDIUM OUT [REFERENCE.png]
# Beside this script: find_in_shot.py and background.jpg (the poster).
# Writes OUT/poster-MODE.png (the window's 740 x 357 pixels as shown) and,
# with REFERENCE, requires them equal to it pixel for pixel. Prints
# "PASS what" / "FAIL what" per check and ends nonzero when one failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 3 ]] || { echo "usage: $0 x11|wayland MEDIUM OUT [REFERENCE.png]" >&2; exit 2; }
mode=$1 medium=$2 out=$3 reference=${4:-}
readonly DL_X=512 DL_Y=312 DL_W=160 DL_H=34 DL_CX=590 DL_CY=328 BOX_X=17 BOX_Y=342
mkdir -p "$out"
work=$(mktemp -d /tmp/desktop-checks.XXXXXX)
mkdir -p "$work"/{run,home,tmp,bin}
chmod 700 "$work"/{run,home,tmp}
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod 755 "$work/bin/xdg-open"

pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() {  # check WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then passed=$((passed + 1)); echo "PASS $mode: $what"; else failed=$((failed + 1)); echo "FAIL $mode: $what"; fi
}
poll() {  # poll SECONDS COMMAND...
    local end=$(($(date +%s) + $1))
    shift
    until "$@"; do (($(date +%s) > end)) && return 1; sleep 0.1; done
}
finish() {
    echo "$mode: $passed passed, $failed failed"
    ((failed == 0))
    exit
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
poll 10 test -s "$work/display" || { echo "FAIL $mode: Xvfb did not start"; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
poll 10 xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "FAIL $mode: Xvfb does not answer"; exit 1; }

program_display=(DISPLAY="$DISPLAY")
if [[ $mode == wayland ]]; then
    XDG_RUNTIME_DIR=$work/run weston --backend=x11-backend.so --width=1024 --height=768 \
        --socket=wayland-checks --idle-time=0 >"$work/weston.log" 2>&1 &
    pids+=($!)
    poll 20 test -S "$work/run/wayland-checks" ||
        { echo "FAIL $mode: weston did not start: $(tail -n1 "$work/weston.log")"; exit 1; }
    sleep 3  # the shell's panel and background come up
    program_display=(WAYLAND_DISPLAY=wayland-checks)
fi

# As a desktop starts it after the user agreed: the medium's autorun, from
# the medium's root, with a clean environment.
(cd "$medium" && exec env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" TMPDIR="$work/tmp" \
    XDG_RUNTIME_DIR="$work/run" LC_ALL=C "${program_display[@]}" ./autorun) 2>"$work/err" &
pid=$!
pids+=("$pid")

/usr/bin/convert "$here/background.jpg" rgb:"$work/poster.rgb"
find_poster() {  # sets PX PY, the window's top-left corner on the X screen
    /usr/bin/import -window root -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || return 1
    read -r PX PY < <(python3 "$here/find_in_shot.py" "$work/shot.rgb" 1280 1024 "$work/poster.rgb" 740) &&
        [[ -n ${PX:-} ]]
}
region() {  # region FILE X Y W H (window coordinates)
    /usr/bin/import -window root -crop "$4x$5+$((PX + $2))+$((PY + $3))" +repage "$1" 2>/dev/null
}
differing() { /usr/bin/compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }
point() { xdotool mousemove $((PX + $1)) $((PY + $2)); }

if ! poll 15 find_poster; then
    echo "FAIL $mode: the poster shows: $(head -c 300 "$work/err" | tr '\n' ' ')"
    failed=$((failed + 1))
    finish
fi
passed=$((passed + 1))
echo "PASS $mode: the poster shows at ($PX,$PY)"
sleep 0.5
region "$out/poster-$mode.png" 0 0 740 357
if [[ -n $reference ]]; then
    same_poster() {
        region "$out/poster-$mode.png" 0 0 740 357 && test "$(differing "$reference" "$out/poster-$mode.png")" = 0
    }
    check "the full poster, pixel for pixel as on Debian 12" poll 5 same_poster
fi

# Hover: the Download button lights up under the pointer, and goes back.
region "$work/normal.png" $DL_X $DL_Y $DL_W $DL_H
if [[ $mode == wayland ]]; then
    # weston's X11 backend follows the X pointer once it has entered its
    # window: out of it (the X screen is larger) and back each time.
    enter() { xdotool mousemove 1270 1014 && sleep 0.1 && point "$1" "$2" && sleep 0.05 && point $(($1 + 1)) "$2"; }
else
    enter() { point "$1" "$2" && point $(($1 + 1)) "$2"; }
fi
lit() {
    enter $((DL_CX - 1)) $DL_CY && sleep 0.2 && region "$work/lit.png" $DL_X $DL_Y $DL_W $DL_H &&
        test "$(differing "$work/normal.png" "$work/lit.png")" -gt 1800
}
unlit() {
    point 399 200 && point 400 200 && sleep 0.1 && region "$work/unlit.png" $DL_X $DL_Y $DL_W $DL_H &&
        test "$(differing "$work/normal.png" "$work/unlit.png")" = 0
}
check "hover: the Download button lights up" poll 10 lit
check "hover: and goes back" poll 5 unlit

# The tick and Escape: clicks and keys on X11; on Wayland keys sent to
# weston's X window (it takes no XTEST input from the nested server).
if [[ $mode == wayland ]]; then
    output=$(xwininfo -root -tree | awk '/Weston Compositor/ { print $1; exit }')
    # (xdotool then says that Xvfb's focus is the root window: true, and no fault)
    tick() { xdotool key --window "$((output))" space 2>/dev/null; }
    escape() { xdotool key --window "$((output))" Escape 2>/dev/null; }
else
    tick() { point $BOX_X $BOX_Y && xdotool click 1; }
    escape() { xdotool key Escape; }
fi
tick
marker() { cmp -s "$work/tmp/HWGVer.ini" <(printf 'HWG2009\r\n'); }
check "the tick writes the marker" poll 5 marker
escape
ended() { ! kill -0 "$pid" 2>/dev/null; }
if poll 5 ended; then
    wait "$pid"
    check "Escape closes the window with status 0" test $? = 0
else
    failed=$((failed + 1))
    echo "FAIL $mode: Escape closes the window: it is still open"
fi
finish
