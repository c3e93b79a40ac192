#!/usr/bin/env bash
# End-to-end test of the Linux program built for 64-bit ARM: the aarch64
# program runs under qemu-user on Xvfb, beside the x86-64 program on the same
# server, and must draw the same window pixel for pixel, write the marker when
# the box is ticked and end on Escape.
#
# Usage: run_arm64_e2e.sh PATH_TO_X86_64_LAUNCHER REPO_ROOT [CASE...]
# The aarch64 program is REPO_ROOT/build/linux-arm64/launcher, brought up to
# date first (tests/builds/build_preset.sh); under CTest that build is the
# fixture build.arm64, made once per run (ARM64_BUILT=1 says so). With no CASE every case of the table at
# the end runs. Prints "PASS name" or "FAIL name: why" per case and ends with
# "arm64-e2e: N passed, N failed, N skipped".
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

[[ $# -ge 2 && -x $1 ]] || { echo "usage: $0 PATH_TO_X86_64_LAUNCHER REPO_ROOT [CASE...]" >&2; exit 2; }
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

if [[ ${ARM64_BUILT:-0} != 1 ]]; then
    bash "$repo/tests/builds/build_preset.sh" "$repo" linux-arm64 build/linux-arm64/launcher \
        "ARM aarch64" >/dev/null || exit 1
fi
file -b "$ARM64_LAUNCHER" | grep -q 'ARM aarch64' || { echo "arm64-e2e: $ARM64_LAUNCHER is not an aarch64 program" >&2; exit 1; }

h_begin arm64-e2e "${@:3}"
WORK_ROOT=$H_ROOT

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
case_size() {
    local size
    size=$(stat -c %s "$ARM64_LAUNCHER")
    echo "$size bytes"
    ((size < 4 * 1024 * 1024)) || fail "$size bytes"
}

# It loads on glibc 2.17 for aarch64 as the x86-64 program does on its own.
case_glibc_floor() {
    local out
    out=$(python3 "$repo/glibc_floor/check.py" "$ARM64_LAUNCHER" \
        "$repo/glibc_floor/glibc-2.17/aarch64.symbols" 2>&1) || fail "$out"
}

h_case size_under_4_MiB case_size
h_case glibc_2_17_floor case_glibc_floor
h_case poster_same_pixels on_screen 1024x768 case_same_pixels away -
h_case download_hover_same_pixels on_screen 1024x768 case_same_pixels 590 328
# The 2x art, and the 1x art resampled to 150 % by the area filter.
h_case poster_2x_same_pixels on_screen 2048x1536 case_same_pixels away - GDK_SCALE=2
h_case poster_150_percent_same_pixels on_screen 1600x1200 case_same_pixels_at_dpi 144
h_case tick_writes_marker on_screen 1024x768 case_tick
h_case escape_closes on_screen 1024x768 case_escape

h_finish
