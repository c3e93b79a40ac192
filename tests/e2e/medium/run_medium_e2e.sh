#!/usr/bin/env bash
# End-to-end test of the medium on a Linux desktop: builds the medium's ISO,
# takes it apart with xorriso (no mount), checks its programs and licences,
# and starts its `autorun` the way a desktop does after the user agreed, with
# a clean environment, under Xvfb. The medium is unpacked under a folder whose
# name holds spaces. A table of starts: from the medium's root and from a
# folder holding a decoy `launcher` and `uname`, which must never run; on this
# machine (x86-64); on a 64-bit ARM one, where a `uname` first on PATH says
# aarch64 and the kernel hands aarch64 programs to qemu-user through
# binfmt_misc, registered in a user namespace of the test's own; on
# machines the medium has no program for; and with LD_LIBRARY_PATH holding
# empty or relative entries while libraries built by the test (libX11.so.6,
# libwayland-client.so.0, libxcb.so.1, each leaving a file when loaded) lie
# at the medium's root.
#
# Usage: run_medium_e2e.sh REPO_ROOT BUILD_DIR
# Prints "PASS name", "FAIL name: why" or "SKIP name: why" per case; nonzero
# exit on a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../linux/lib.sh
source "$here/../linux/lib.sh"

[[ $# -eq 2 ]] || { echo "usage: $0 REPO_ROOT BUILD_DIR" >&2; exit 2; }
repo=$(cd "$1" && pwd)
build=$2
for tool in xorriso Xvfb xdpyinfo xdotool unshare file cc /usr/bin/import /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "medium-e2e: $tool is missing" >&2; exit 2; }
done

WORK_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/medium-e2e.XXXXXX") && [[ -d $WORK_ROOT ]] || exit 2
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

# --- the image: Rock Ridge keeps the programs executable ---------------------------
listing=$(xorriso -indev "$iso" -find / -type f -exec lsdl 2>/dev/null)
why=
for name in /autorun /linux/x86_64/launcher /linux/aarch64/launcher; do
    grep -Eq "^-r[w-]xr-xr-x .* '$name'\$" <<<"$listing" || why+="$name is not on the image or not executable; "
done
grep -q "'/launcher.exe'\$" <<<"$listing" || why+="no launcher.exe; "
report image_modes "$why"

medium="$WORK_ROOT/Halvex CD 2009/media root"
mkdir -p "$medium"
if ! xorriso -osirrox on -indev "$iso" -extract / "$medium" >/dev/null 2>&1; then
    report extract "xorriso could not unpack $iso"
    exit 1
fi
why=
for program in autorun linux/x86_64/launcher linux/aarch64/launcher; do
    [[ -f $medium/$program && -x $medium/$program ]] || why+="$program missing or unpacked without the executable bit; "
done
file -b "$medium/linux/x86_64/launcher" | grep -q 'x86-64' || why+="linux/x86_64/launcher is not an x86-64 program; "
file -b "$medium/linux/aarch64/launcher" | grep -q 'ARM aarch64' || why+="linux/aarch64/launcher is not an aarch64 program; "
for picture in Btn11 Clk11 Btn11_2x Clk11_2x; do
    [[ -f $medium/Lumar/$picture.jpg ]] || why+="no Lumar/$picture.jpg; "
done
report medium_files "$why"

# --- the licences at the medium's root ---------------------------------------------
# file | a phrase (extended regular expression) of the licence it must hold
licences='
SDL2.txt|This software is provided .as-is., without any express or implied
libjpeg-turbo.txt|Independent JPEG Group
libjpeg-turbo.txt|Redistribution and use in source and binary forms
libpng.txt|PNG Reference Library
zlib.txt|Jean-loup Gailly and Mark Adler
giflib.txt|Permission is hereby granted, free of charge
GCC-runtime.txt|GCC RUNTIME LIBRARY EXCEPTION
GCC-runtime-mingw-w64.txt|GCC RUNTIME LIBRARY EXCEPTION
mingw-w64-runtime.txt|Upstream-Name: mingw-w64
GPL-3.txt|GNU GENERAL PUBLIC LICENSE
'
why=
while IFS='|' read -r file phrase; do
    [[ -n $file ]] || continue
    if [[ ! -s $medium/licenses/$file ]]; then
        why+="no licenses/$file; "
    elif ! grep -Eq "$phrase" "$medium/licenses/$file"; then
        why+="licenses/$file lacks '$phrase'; "
    fi
done <<<"$licences"
# Every file of the folder is listed in its index and named in docs/publishing.md.
for file in "$medium"/licenses/*; do
    name=${file##*/}
    [[ $name == README.txt ]] && continue
    grep -q "^$name: " "$medium/licenses/README.txt" || why+="licenses/README.txt does not list $name; "
    grep -qF "$name" "$repo/docs/publishing.md" || why+="docs/publishing.md does not name licenses/$name; "
done
report licenses "$why"

# --- a build folder without the aarch64 program still makes a medium ----------------
partial=$WORK_ROOT/build-without-aarch64
mkdir -p "$partial/win32" "$partial/linux" "$WORK_ROOT/uname-aarch64-only"
# Each program with its build's listing of what is linked into it, which
# the bills of materials are made from.
for folder in win32 linux; do cp "$build/$folder/linked_components.json" "$partial/$folder/"; done
cp "$build/win32/launcher.exe" "$partial/win32/"
cp "$build/linux/launcher" "$partial/linux/"
# Its cache names the third-party prefix that holds SDL's notices.
cp "$build/linux/CMakeCache.txt" "$partial/linux/"
printf '#!/bin/sh\necho aarch64\n' >"$WORK_ROOT/uname-aarch64-only/uname"
chmod 755 "$WORK_ROOT/uname-aarch64-only/uname"
why=
if ! out=$(bash "$repo/tools/medium/make_medium.sh" "$repo" "$partial" 2>&1); then
    why+="make_medium.sh failed: $(tail -c 300 <<<"$out"); "
else
    [[ $(grep -c '^make_medium: no aarch64 program' <<<"$out") == 1 ]] || why+="no one line about the missing aarch64 program; "
    [[ -x $partial/medium/linux/x86_64/launcher && ! -e $partial/medium/linux/aarch64 ]] ||
        why+="the medium does not hold the x86-64 program alone; "
    [[ -s $partial/medium.iso ]] || why+="no image; "
    # Its autorun on an aarch64 machine: one line, status 1, nothing started.
    said=$(cd / && env -i PATH="$WORK_ROOT/uname-aarch64-only:/usr/bin:/bin" "$partial/medium/autorun" 2>&1)
    status=$?
    [[ $status == 1 && $said == "autorun: this medium has no launcher for this machine (aarch64)" ]] ||
        why+="its autorun on aarch64 ended with $status saying '$said'; "
fi
report medium_without_aarch64 "$why"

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

# A decoy folder whose `launcher` and `uname` leave a trace when run (the
# uname would send autorun to the aarch64 program).
decoy="$WORK_ROOT/a folder with a decoy"
mkdir -p "$decoy"
for name in launcher uname; do
    printf '#!/bin/sh\ntouch "%s/decoy-ran"\necho aarch64\n' "$decoy" >"$decoy/$name"
    chmod 755 "$decoy/$name"
done

# standin_for MACHINE: prints a folder holding a uname that says MACHINE.
standin_for() {
    local folder="$WORK_ROOT/uname-$1"
    mkdir -p "$folder"
    printf '#!/bin/sh\necho %s\n' "$1" >"$folder/uname"
    chmod 755 "$folder/uname"
    echo "$folder"
}

# as-aarch64 COMMAND...: COMMAND where binfmt_misc hands aarch64 programs to
# qemu-user, as on a machine that runs them. Started through unshare, in a
# user and mount namespace of its own: nothing outside sees the registration.
qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static || true)
as_aarch64=$WORK_ROOT/as-aarch64
{
    echo '#!/bin/sh'
    echo 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 97'
    echo '# The ELF header of a little-endian 64-bit aarch64 program, as the kernel matches it.'
    printf '%s\n' "printf '%s' ':qemu-aarch64:M::\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\xb7\\x00:\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:F' >/proc/sys/fs/binfmt_misc/register || exit 97"
    echo 'exec "$@"'
} >"$as_aarch64"
chmod 755 "$as_aarch64"
in_namespace=(unshare --user --map-root-user --mount --propagation private "$as_aarch64")
aarch64_why=
if [[ -z $qemu ]]; then
    aarch64_why="qemu-aarch64 is missing (qemu-user)"
elif ! "${in_namespace[@]}" true 2>/dev/null; then
    aarch64_why="binfmt_misc cannot be mounted in a user namespace here (Linux 6.7 or later does it)"
fi

# autorun_case NAME MACHINE FOLDER PATH EXPECTED [LIBRARY_PATH]: runs the
# medium's autorun from FOLDER (root or decoy) with only DISPLAY, HOME, PATH,
# a fresh TMPDIR and XDG_RUNTIME_DIR, and LD_LIBRARY_PATH when LIBRARY_PATH
# is given. MACHINE is this machine ("native") or the one a
# stand-in uname first on PATH names. EXPECTED is the medium's program whose
# window must show the poster, or "none": one line saying the medium has no
# program for MACHINE, a nonzero status, no window.
autorun_case() {
    local name=$1 machine=$2 folder=$3 path=$4 expected=$5 run="$WORK_ROOT/$1" why= pid shot point got want
    local prefix=() status=running started library_path=()
    [[ -z ${6+set} ]] || library_path=(LD_LIBRARY_PATH="$6")
    [[ $folder == root ]] && folder=$medium
    [[ $folder == decoy ]] && folder=$decoy
    [[ $machine == native ]] || path=$(standin_for "$machine"):$path
    if [[ $expected == linux/aarch64/launcher ]]; then
        [[ -z $aarch64_why ]] || { echo "SKIP $name: $aarch64_why"; return; }
        prefix=("${in_namespace[@]}")
    fi
    rm -f "$decoy/decoy-ran" "$WORK_ROOT/planted-ran"
    mkdir -p "$run"/{home,tmp,xdg}
    chmod 700 "$run"/{home,tmp,xdg}
    (cd "$folder" && exec "${prefix[@]}" env -i DISPLAY="$DISPLAY" HOME="$run/home" PATH="$path" \
        TMPDIR="$run/tmp" XDG_RUNTIME_DIR="$run/xdg" "${library_path[@]}" "$medium/autorun") 2>"$run/stderr" &
    started=$!
    LAUNCHED+=("$started")
    if [[ $expected == none ]]; then
        for _ in {1..100}; do
            kill -0 "$started" 2>/dev/null || { wait "$started"; status=$?; break; }
            sleep 0.03
        done
        [[ $status != running && $status != 0 ]] || why+="autorun's status: $status; "
        [[ $(wc -l <"$run/stderr") == 1 ]] &&
            grep -qx "autorun: this medium has no launcher for this machine ($machine)" "$run/stderr" ||
            why+="stderr is not the one line for $machine: '$(head -c 300 "$run/stderr")'; "
        (($(visible_windows) == 0)) || why+="a window appeared; "
    elif ! poll 20 wait_window; then
        why+="no window \"$CAPTION\" within 20 s (stderr: $(head -c 300 "$run/stderr")); "
    else
        pid=$(xdotool getwindowpid "$WIN" 2>/dev/null)
        # The program file the window's process runs (under qemu: the one qemu loaded).
        grep -qF " $medium/$expected" "/proc/$pid/maps" 2>/dev/null ||
            why+="the window's process ($(readlink "/proc/$pid/exe" 2>/dev/null)) has not mapped the medium's $expected; "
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
    fi
    [[ ! -e $decoy/decoy-ran ]] || why+="the decoy folder's launcher or uname ran; "
    [[ ! -e $WORK_ROOT/planted-ran ]] || why+="a library planted at the medium's root was loaded; "
    if [[ -n ${6+set} && -n ${pid:-} ]]; then
        got=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^LD_LIBRARY_PATH=//p')
        [[ $got == "${7-}" ]] || why+="the program got LD_LIBRARY_PATH '$got', not '${7-}'; "
    fi
    end_case_processes
    poll 5 test "$(visible_windows)" -eq 0 || why+="a window stays after the program was killed; "
    report "$name" "$why"
}

#            name                         machine  folder path             expected
autorun_case autorun_from_medium_root     native   root   /usr/bin:/bin    linux/x86_64/launcher
autorun_case autorun_from_another_folder  native   decoy  .:/usr/bin:/bin  linux/x86_64/launcher
autorun_case autorun_on_amd64_name        amd64    root   /usr/bin:/bin    linux/x86_64/launcher
autorun_case autorun_on_aarch64           aarch64  decoy  /usr/bin:/bin    linux/aarch64/launcher
autorun_case autorun_on_arm64_name        arm64    root   /usr/bin:/bin    linux/aarch64/launcher
autorun_case autorun_on_riscv64           riscv64  decoy  /usr/bin:/bin    none
autorun_case autorun_on_i686              i686     root   /usr/bin:/bin    none

# Libraries planted at the medium's root, where autorun starts the program:
# an empty or relative entry of LD_LIBRARY_PATH must not reach them. Each
# leaves a file when loaded. Absolute entries stay, in their order; the
# program gets the list without the others (last column, empty for unset).
planted_source=$WORK_ROOT/planted.c
printf '%s\n' '#include <fcntl.h>' '#include <unistd.h>' \
    "__attribute__((constructor)) static void planted(void) { close(open(\"$WORK_ROOT/planted-ran\", O_WRONLY | O_CREAT, 0644)); }" \
    >"$planted_source"
chmod u+w "$medium"
for library in libX11.so.6 libwayland-client.so.0 libxcb.so.1; do
    cc -shared -fPIC -o "$medium/$library" "$planted_source" || report planted_libraries "cc failed"
done
chmod u-w "$medium"
#            name                                  machine folder path           expected               LD_LIBRARY_PATH          the program's
autorun_case autorun_library_path_empty_entry      native  root   /usr/bin:/bin  linux/x86_64/launcher  "/opt/none:"             "/opt/none"
autorun_case autorun_library_path_dot_first        native  decoy  /usr/bin:/bin  linux/x86_64/launcher  ".:/opt/a:lib;/opt/b"    "/opt/a:/opt/b"
autorun_case autorun_library_path_only_empty       native  root   /usr/bin:/bin  linux/x86_64/launcher  ""                       ""

echo "medium-e2e: $failed failed"
((failed == 0))
