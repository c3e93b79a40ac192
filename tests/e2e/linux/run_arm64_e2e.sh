#!/usr/bin/env bash
# End-to-end test of the Linux program built for 64-bit ARM: the aarch64
# program runs under qemu-user on Xvfb, beside the x86-64 program on the same
# server, and must draw the same window pixel for pixel, write the marker when
# the box is ticked and end on Escape.
#
# Usage: run_arm64_e2e.sh PATH_TO_X86_64_LAUNCHER REPO_ROOT
# The aarch64 program is REPO_ROOT/build/linux-arm64/launcher, brought up to
# date with the linux-arm64 preset first. Prints "PASS name" or "FAIL name:
# why" per case; nonzero exit on a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

[[ $# -eq 2 && -x $1 ]] || { echo "usage: $0 PATH_TO_X86_64_LAUNCHER REPO_ROOT" >&2; exit 2; }
X86_LAUNCHER=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
repo=$(cd "$2" && pwd)
ARM64_LAUNCHER=$repo/build/linux-arm64/launcher
MEDIUM_SOURCE=$repo/art/medium

QEMU=$(command -v qemu-aarch64 || command -v qemu-aarch64-static) ||
    { echo "arm64-e2e: qemu-aarch64 is missing (qemu-user)" >&2; exit 2; }
for tool in aarch64-linux-gnu-g++ Xvfb xdpyinfo xdotool /usr/bin/import /usr/bin/compare /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "arm64-e2e: $tool is missing" >&2; exit 2; }
done
# The arm64 loader and C library (libc6:arm64), which qemu finds under /.
[[ -e /lib/ld-linux-aarch64.so.1 ]] || { echo "arm64-e2e: no arm64 loader (libc6:arm64)" >&2; exit 2; }

if [[ ! -f $repo/build/linux-arm64/CMakeCache.txt ]]; then
    (cd "$repo" && cmake --preset linux-arm64 >/dev/null) || { echo "arm64-e2e: the linux-arm64 preset does not configure" >&2; exit 1; }
fi
(cd "$repo" && cmake --build --preset linux-arm64 -j2 >/dev/null) || { echo "arm64-e2e: the aarch64 program does not build" >&2; exit 1; }
file -b "$ARM64_LAUNCHER" | grep -q 'ARM aarch64' || { echo "arm64-e2e: $ARM64_LAUNCHER is not an aarch64 program" >&2; exit 1; }

WORK_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/arm64-e2e.XXXXXX")
chmod 700 "$WORK_ROOT"
trap 'stop_all_xvfb; [[ ${KEEP_E2E_SCRATCH:-0} == 1 ]] || rm -rf "$WORK_ROOT"' EXIT
trap 'exit 130' INT TERM

# lib.sh's launch starts one program file: this one hands the aarch64 program
# to qemu-user, with the system's arm64 libraries (multiarch, under /). A
# program with SDL and the picture decoders linked in runs where the system's
# arm64 copies of them are hidden (a mount namespace of its own, /dev/null
# bound over each); one that still opens the system's SDL by name runs with them.
hidden=()
if ! grep -qa 'libSDL2-2\.0\.so\.0' "$ARM64_LAUNCHER"; then
    for library in /usr/lib/aarch64-linux-gnu/lib{SDL2,SDL2_image,jpeg,png16,gif}[-.]*so*; do
        [[ -e $library ]] && hidden+=("$library")
    done
fi
ARM64_RUNNER=$WORK_ROOT/launcher-under-qemu
{
    echo '#!/bin/bash'
    if ((${#hidden[@]})); then
        printf 'exec unshare --mount --propagation private %q "$@"\n' "$WORK_ROOT/launcher-hiding-libraries"
    else
        printf 'exec %q -L / %q "$@"\n' "$QEMU" "$ARM64_LAUNCHER"
    fi
} >"$ARM64_RUNNER"
{
    echo '#!/bin/bash'
    for library in "${hidden[@]}"; do printf 'mount --bind /dev/null %q || exit 97\n' "$library"; done
    printf 'exec %q -L / %q "$@"\n' "$QEMU" "$ARM64_LAUNCHER"
} >"$WORK_ROOT/launcher-hiding-libraries"
chmod 755 "$ARM64_RUNNER" "$WORK_ROOT/launcher-hiding-libraries"
if ((${#hidden[@]})); then
    echo "arm64-e2e: the system's arm64 SDL2, SDL2_image, libjpeg, libpng and giflib hidden (${#hidden[@]} files)"
else
    echo "arm64-e2e: the aarch64 program opens the system's SDL2 by name: run with it"
fi

failed=0

# arm64_case NAME SCREEN FUNCTION [ARGS...]: FUNCTION in a subshell on a
# server of size SCREEN with a fresh case folder (lib.sh); whatever it started
# is killed when it ends.
arm64_case() {
    local name=$1 screen=$2
    shift 2
    xvfb_for "$screen" || { echo "FAIL $name: no Xvfb of $screen could be started"; failed=$((failed + 1)); return; }
    CASE_DIR=$(mktemp -d "$WORK_ROOT/case.XXXXXX")
    chmod 700 "$CASE_DIR"
    (
        export DISPLAY=$DISPLAY_FOR
        XVFB_LOG=$XVFB_LOG_FOR
        trap end_case_processes EXIT
        set_up_case_dir
        park_pointer "${screen#*x}"
        "$@"
    ) >"$CASE_DIR.log" 2>&1
    local rc=$?
    if ((rc == 0)); then
        echo "PASS $name"
    else
        echo "FAIL $name: $(cat "$CASE_DIR/why" 2>/dev/null || echo "exit status $rc, see $CASE_DIR.log")"
        failed=$((failed + 1))
    fi
}

# start MACHINE [NAME=VALUE...]: launches the x86_64 or the aarch64 program
# and waits for its window, which must belong to that program's process.
start() {
    local machine=$1 want=$X86_LAUNCHER
    shift
    LAUNCHER=$X86_LAUNCHER
    [[ $machine == aarch64 ]] && LAUNCHER=$ARM64_RUNNER want=$ARM64_LAUNCHER
    launch "$@"
    # Under qemu the first frame may take longer than wait_window's 5 s.
    poll 20 wait_window || fail "$machine: no window within 20 s; stderr: $(head -c 300 "$LAST_ERR")"
    alive "$LAST_PID" || fail "$machine: the program ended after showing its window"
    grep -qF " $want" "/proc/$(xdotool getwindowpid "$WIN")/maps" ||
        fail "$machine: the window's process has not mapped $want"
}

stop() {
    end_case_processes
    poll 5 test "$(visible_windows)" -eq 0 || fail "a window stays after its program was killed"
}

# The whole client area of both programs, started alike (NAME=VALUE...), the
# pointer at client (X, Y) or parked ("away"): once the aarch64 program's
# frame settles it must equal the x86-64 program's exactly. The x86-64 frame
# is taken once it stops changing.
case_same_pixels() {  # X|away Y|- [NAME=VALUE...]
    local x=$1 y=$2 d=$CASE_DIR size colours
    shift 2
    start x86_64 "$@"
    size=${WIN_W}x$WIN_H
    [[ $x == away ]] || point "$x" "$y"
    settled() { shot "$d/x86.png" 0 0 "$WIN_W" "$WIN_H" && sleep 0.3 && shot "$d/x86b.png" 0 0 "$WIN_W" "$WIN_H" && same_as "$d/x86.png" "$d/x86b.png"; }
    poll 5 settled || fail "the x86-64 window keeps changing"
    # A picture, not a blank or flat frame.
    colours=$(/usr/bin/convert "$d/x86.png" -format %k info:)
    ((colours > 2000)) || fail "the x86-64 window shows only $colours colours"
    stop
    park_pointer 768
    start aarch64 "$@"
    [[ ${WIN_W}x$WIN_H == "$size" ]] || fail "the aarch64 window is ${WIN_W}x$WIN_H, the x86-64 one $size"
    [[ $x == away ]] || point "$x" "$y"
    same() { shot "$d/arm.png" 0 0 "$WIN_W" "$WIN_H" && same_as "$d/x86.png" "$d/arm.png"; }
    poll 15 same || fail "$(differing "$d/x86.png" "$d/arm.png") pixels of the aarch64 window differ from the x86-64 one"
}

# The same at a desktop density set by the X resource Xft.dpi, on a server
# of its own size (the resource holds for every client of the server).
case_same_pixels_at_dpi() {  # DPI
    command -v xrdb >/dev/null || fail "xrdb is missing (x11-xserver-utils)"
    printf 'Xft.dpi:\t%s\n' "$1" | xrdb -display "$DISPLAY" -merge || fail "xrdb could not set Xft.dpi"
    case_same_pixels away -
}

# A tick on the box writes the marker (its bytes and owner-only mode), and
# the next start of the aarch64 program is silenced by it without touching
# the display.
case_tick() {
    local m=$CASE_DIR/tmp/HWGVer.ini
    start aarch64
    # The X server's log names the clients' processes: this start is there.
    connected_to_display "$LAST_PID" || fail "the X server's log has no client of pid $LAST_PID"
    click_at 17 342
    poll 10 test -f "$m" || fail "no marker after the tick"
    cmp -s "$m" <(printf 'HWG2009\r\n') || fail "the marker holds '$(od -An -c "$m" | tr -s ' ')'"
    [[ $(stat -c %a "$m") == 600 ]] || fail "the marker's mode is $(stat -c %a "$m")"
    stop
    launch
    exit_status_within "$LAST_PID" 10 || fail "the start after the tick still runs after 10 s"
    [[ $EXIT_STATUS == 0 ]] || fail "the start after the tick ended with $EXIT_STATUS"
    grep -q '^launcher: not shown: .*HWGVer.ini' "$LAST_ERR" ||
        fail "no \"not shown\" line for the marker: $(head -c 300 "$LAST_ERR")"
    ! connected_to_display "$LAST_PID" || fail "the silenced start connected to the X server"
}

case_escape() {
    start aarch64
    timeout 5 xdotool windowfocus --sync "$WIN" 2>/dev/null || fail "the window cannot be given the keyboard focus"
    xdotool key Escape
    exit_status_within "$LAST_PID" 10 || fail "Escape did not end the program within 10 s"
    [[ $EXIT_STATUS == 0 ]] || fail "exit status $EXIT_STATUS after Escape"
    (($(visible_windows) == 0)) || fail "a window stays after Escape"
}

# A medium's program stays small: under 4 MiB with everything it carries.
size=$(stat -c %s "$ARM64_LAUNCHER")
if ((size < 4 * 1024 * 1024)); then
    echo "PASS size_under_4_MiB: $size bytes"
else
    echo "FAIL size_under_4_MiB: $size bytes"
    failed=$((failed + 1))
fi

# It loads on glibc 2.17 for aarch64 as the x86-64 program does on its own.
if out=$(python3 "$repo/glibc_floor/check.py" "$ARM64_LAUNCHER" \
             "$repo/glibc_floor/glibc-2.17/aarch64.symbols" 2>&1); then
    echo "PASS glibc_2_17_floor"
else
    echo "FAIL glibc_2_17_floor: $out"
    failed=$((failed + 1))
fi

arm64_case poster_same_pixels 1024x768 case_same_pixels away -
arm64_case download_hover_same_pixels 1024x768 case_same_pixels 590 328
# The 2x art, and the 1x art resampled to 150 % by the area filter.
arm64_case poster_2x_same_pixels 2048x1536 case_same_pixels away - GDK_SCALE=2
arm64_case poster_150_percent_same_pixels 1600x1200 case_same_pixels_at_dpi 144
arm64_case tick_writes_marker 1024x768 case_tick
arm64_case escape_closes 1024x768 case_escape

echo "arm64-e2e: $failed failed"
((failed == 0))
