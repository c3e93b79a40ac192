#!/usr/bin/env bash
# End-to-end test of the medium on a Linux desktop: builds the medium's ISO,
# takes it apart with xorriso (no mount), and starts its `autorun` the way a
# desktop does after the user agreed, with a clean environment, under Xvfb.
# The medium is unpacked under a folder whose name holds spaces, and the
# autorun is started once from the medium's root and once from a folder that
# holds a decoy `launcher`, which must never run.
#
# Usage: run_medium_e2e.sh REPO_ROOT BUILD_DIR
# Prints "PASS name" or "FAIL name: why" per case; nonzero exit on a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../linux/lib.sh
source "$here/../linux/lib.sh"

[[ $# -eq 2 ]] || { echo "usage: $0 REPO_ROOT BUILD_DIR" >&2; exit 2; }
repo=$(cd "$1" && pwd)
build=$2
for tool in xorriso Xvfb xdpyinfo xdotool /usr/bin/import /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "medium-e2e: $tool is missing" >&2; exit 2; }
done

WORK_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/medium-e2e.XXXXXX")
chmod 700 "$WORK_ROOT"
LAUNCHED=()
cleanup() {
    end_case_processes
    stop_all_xvfb
    # xorriso gives the unpacked folders the medium's read-only modes.
    chmod -R u+w "$WORK_ROOT" 2>/dev/null
    [[ ${KEEP_E2E_SCRATCH:-0} == 1 ]] || rm -rf "$WORK_ROOT"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failed=0
report() { # report NAME WHY|"" : one line per case
    if [[ -z $2 ]]; then echo "PASS $1"; else echo "FAIL $1: $2"; failed=$((failed + 1)); fi
}

if ! out=$(bash "$repo/tools/medium/make_medium.sh" "$repo" "$build" 2>&1); then
    echo "$out" >&2
    report make_medium "make_medium.sh failed"
    exit 1
fi
iso=$build/medium.iso

# --- the image: Rock Ridge keeps the two programs executable ---------------------
listing=$(xorriso -indev "$iso" -lsl / 2>/dev/null)
why=
for name in autorun launcher; do
    grep -Eq "^-r[w-]xr-xr-x .* '$name'\$" <<<"$listing" || why+="$name is not executable on the image; "
done
grep -q "'launcher.exe'\$" <<<"$listing" || why+="no launcher.exe; "
report image_modes "$why"

medium="$WORK_ROOT/Halvex CD 2009/media root"
mkdir -p "$medium"
if ! xorriso -osirrox on -indev "$iso" -extract / "$medium" >/dev/null 2>&1; then
    report extract "xorriso could not unpack $iso"
    exit 1
fi
why=
[[ -x $medium/autorun && -x $medium/launcher ]] || why+="autorun or launcher unpacked without the executable bit; "
for picture in Btn11 Clk11 Btn11_2x Clk11_2x; do
    [[ -f $medium/Lumar/$picture.jpg ]] || why+="no Lumar/$picture.jpg; "
done
report medium_files "$why"

xvfb_for 1024x768 || { report xvfb "no Xvfb could be started"; exit 1; }
export DISPLAY=$DISPLAY_FOR

# pixel FILE X Y: "R G B" of one pixel.
pixel() { /usr/bin/convert "$1" -format "%[fx:int(255*p{$2,$3}.r+.5)] %[fx:int(255*p{$2,$3}.g+.5)] %[fx:int(255*p{$2,$3}.b+.5)]" info:; }
near() { # near "R G B" "R G B" TOLERANCE
    local a b i
    read -ra a <<<"$1"
    read -ra b <<<"$2"
    for i in 0 1 2; do (( ${a[i]} - ${b[i]} <= $3 && ${b[i]} - ${a[i]} <= $3 )) || return 1; done
}

# start_autorun NAME FOLDER: runs the medium's autorun from FOLDER with only
# DISPLAY, HOME, PATH and a fresh TMPDIR and XDG_RUNTIME_DIR, and checks that
# the poster shows, drawn by the medium's own launcher.
start_autorun() {
    local name=$1 folder=$2 run="$WORK_ROOT/$1" why= pid exe shot point got want
    mkdir -p "$run"/{home,tmp,xdg}
    chmod 700 "$run"/{home,tmp,xdg}
    (cd "$folder" && exec env -i DISPLAY="$DISPLAY" HOME="$run/home" PATH=/usr/bin:/bin \
        TMPDIR="$run/tmp" XDG_RUNTIME_DIR="$run/xdg" "$medium/autorun") 2>"$run/stderr" &
    LAUNCHED+=("$!")
    if ! wait_window; then
        why="no window \"$CAPTION\" within 5 s (stderr: $(head -c 300 "$run/stderr"))"
        [[ ! -e $folder/decoy-ran ]] || why+="; the current folder's launcher ran"
        report "$name" "$why"
        end_case_processes
        return
    fi
    pid=$(xdotool getwindowpid "$WIN" 2>/dev/null)
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null)
    [[ $exe == "$medium/launcher" ]] || why+="the window belongs to '$exe', not the medium's launcher; "
    [[ ${WIN_W}x$WIN_H == 740x357 ]] || why+="the window is ${WIN_W}x$WIN_H; "
    shot="$run/window.png"
    sleep 0.3
    shot "$shot" 0 0 740 357 || why+="no screenshot; "
    # Poster pixels away from the controls: the screen shows the 1x poster.
    for point in "100 100" "40 300" "400 40" "300 200" "700 200" "600 250"; do
        got=$(pixel "$shot" $point)
        want=$(pixel "$repo/art/form/background.jpg" $point)
        near "$got" "$want" 6 || why+="at ($point) the screen shows $got, the poster $want; "
    done
    [[ ! -e $folder/decoy-ran ]] || why+="the current folder's launcher ran; "
    report "$name" "$why"
    end_case_processes
}

start_autorun autorun_from_medium_root "$medium"

decoy="$WORK_ROOT/a folder with a decoy"
mkdir -p "$decoy"
printf '#!/bin/sh\ntouch "%s/decoy-ran"\n' "$decoy" >"$decoy/launcher"
chmod 755 "$decoy/launcher"
start_autorun autorun_from_another_folder "$decoy"

echo "medium-e2e: $failed failed"
((failed == 0))
