#!/usr/bin/env bash
# End-to-end test of the medium on a Linux desktop: the medium's ISO (the one
# the fixture build.medium laid out in BUILD_DIR, only read here) taken apart
# with xorriso (no mount), its programs and licences checked, and its
# `autorun` started the way a desktop does after the user agreed, with a
# clean environment, under Xvfb. Each case unpacks the image under a folder
# of its own whose name holds spaces. A table of starts: from the medium's
# root and from a folder holding a decoy `launcher` and `uname`, which must
# never run; on this machine (x86-64); on a 64-bit ARM one, where a `uname`
# first on PATH says aarch64 and the kernel hands aarch64 programs to
# qemu-user through binfmt_misc, registered in a user namespace of the
# case's own; on machines the medium has no program for; and with
# LD_LIBRARY_PATH holding empty or relative entries while libraries built by
# the case (libX11.so.6, libwayland-client.so.0, libxcb.so.1, each leaving a
# file when loaded) lie at the medium's root. One case lays out a medium of
# its own, from a build folder without the aarch64 program.
#
# Usage: run_medium_e2e.sh REPO_ROOT BUILD_DIR [CASE...]
# With no CASE every case of the tables below runs; CTest runs each as a test
# of its own (e2e.medium.CASE). Prints "PASS name", "FAIL name: why" or
# "SKIP name: why" per case (tests/harness/harness.sh).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../linux/lib.sh
source "$here/../linux/lib.sh"

[[ $# -ge 2 ]] || { echo "usage: $0 REPO_ROOT BUILD_DIR [CASE...]" >&2; exit 2; }
repo=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
iso=$build/medium.iso
for tool in xorriso Xvfb xdpyinfo xdotool unshare file cc /usr/bin/import /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "medium-e2e: $tool is missing" >&2; exit 2; }
done
[[ -f $iso ]] || { echo "medium-e2e: no $iso (the fixture build.medium lays it out)" >&2; exit 2; }

h_begin medium-e2e "${@:3}"
# The unpacked media keep the image's read-only modes; the run's folder is
# removed at the end, so they are made writable first.
trap '[[ $BASHPID == "$H_RUN_PID" ]] && chmod -R u+w "$H_ROOT" 2>/dev/null; h_end_run' EXIT

# unpack: the image taken apart into the case's folder; sets medium.
unpack() {
    medium="$CASE_DIR/Halvex CD 2009/media root"
    mkdir -p "$medium"
    xorriso -osirrox on -indev "$iso" -extract / "$medium" >/dev/null 2>&1 || fail "xorriso could not unpack $iso"
}

# --- The image and its files -----------------------------------------------------------

# Rock Ridge keeps the programs executable on the image.
case_image_modes() {
    local listing name why=
    listing=$(xorriso -indev "$iso" -find / -type f -exec lsdl 2>/dev/null)
    for name in /autorun /linux/x86_64/launcher /linux/aarch64/launcher; do
        grep -Eq "^-r[w-]xr-xr-x .* '$name'\$" <<<"$listing" || why+="$name is not on the image or not executable; "
    done
    grep -q "'/launcher.exe'\$" <<<"$listing" || why+="no launcher.exe; "
    [[ -z $why ]] || fail "$why"
}

case_medium_files() {
    local program picture why=
    unpack
    for program in autorun linux/x86_64/launcher linux/aarch64/launcher; do
        [[ -f $medium/$program && -x $medium/$program ]] || why+="$program missing or unpacked without the executable bit; "
    done
    file -b "$medium/linux/x86_64/launcher" | grep -q 'x86-64' || why+="linux/x86_64/launcher is not an x86-64 program; "
    file -b "$medium/linux/aarch64/launcher" | grep -q 'ARM aarch64' || why+="linux/aarch64/launcher is not an aarch64 program; "
    for picture in Btn11 Clk11 Btn11_2x Clk11_2x; do
        [[ -f $medium/Lumar/$picture.jpg ]] || why+="no Lumar/$picture.jpg; "
    done
    [[ -z $why ]] || fail "$why"
}

# The licences at the medium's root.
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
case_licenses() {
    local file phrase name why=
    unpack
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
    [[ -z $why ]] || fail "$why"
}

# A build folder without the aarch64 program still makes a medium: make_medium.sh
# itself, run into a folder of the case's own.
case_medium_without_aarch64() {
    local partial=$CASE_DIR/build-without-aarch64 only=$CASE_DIR/uname-aarch64-only folder out said status why=
    mkdir -p "$partial/win32" "$partial/linux" "$only"
    # Each program with its build's listing of what is linked into it, which
    # the bills of materials are made from.
    for folder in win32 linux; do cp "$build/$folder/linked_components.json" "$partial/$folder/"; done
    cp "$build/win32/launcher.exe" "$partial/win32/"
    cp "$build/linux/launcher" "$partial/linux/"
    # Its cache names the third-party prefix that holds SDL's notices.
    cp "$build/linux/CMakeCache.txt" "$partial/linux/"
    printf '#!/bin/sh\necho aarch64\n' >"$only/uname"
    chmod 755 "$only/uname"
    out=$(bash "$repo/tools/medium/make_medium.sh" "$repo" "$partial" 2>&1) ||
        fail "make_medium.sh failed: $(tail -c 300 <<<"$out")"
    [[ $(grep -c '^make_medium: no aarch64 program' <<<"$out") == 1 ]] || why+="no one line about the missing aarch64 program; "
    [[ -x $partial/medium/linux/x86_64/launcher && ! -e $partial/medium/linux/aarch64 ]] ||
        why+="the medium does not hold the x86-64 program alone; "
    [[ -s $partial/medium.iso ]] || why+="no image; "
    # Its autorun on an aarch64 machine: one line, status 1, nothing started.
    said=$(cd / && env -i PATH="$only:/usr/bin:/bin" "$partial/medium/autorun" 2>&1)
    status=$?
    [[ $status == 1 && $said == "autorun: this medium has no launcher for this machine (aarch64)" ]] ||
        why+="its autorun on aarch64 ended with $status saying '$said'; "
    [[ -z $why ]] || fail "$why"
}

# --- Starting autorun --------------------------------------------------------------------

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
make_decoy() {
    decoy="$CASE_DIR/a folder with a decoy"
    mkdir -p "$decoy"
    local name
    for name in launcher uname; do
        printf '#!/bin/sh\ntouch "%s/decoy-ran"\necho aarch64\n' "$decoy" >"$decoy/$name"
        chmod 755 "$decoy/$name"
    done
}

# standin_for MACHINE: prints a folder holding a uname that says MACHINE.
standin_for() {
    local folder="$CASE_DIR/uname-$1"
    mkdir -p "$folder"
    printf '#!/bin/sh\necho %s\n' "$1" >"$folder/uname"
    chmod 755 "$folder/uname"
    echo "$folder"
}

# as_aarch64_prefix: sets in_namespace to a command prefix under which
# binfmt_misc hands aarch64 programs to qemu-user, as on a machine that runs
# them, in a user and mount namespace of its own: nothing outside sees the
# registration. Skips the case where that cannot be had.
as_aarch64_prefix() {
    local qemu as_aarch64=$CASE_DIR/as-aarch64
    qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static) || skip "qemu-aarch64 is missing (qemu-user)"
    {
        echo '#!/bin/sh'
        echo 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 97'
        echo '# The ELF header of a little-endian 64-bit aarch64 program, as the kernel matches it.'
        printf '%s\n' "printf '%s' ':qemu-aarch64:M::\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\xb7\\x00:\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:F' >/proc/sys/fs/binfmt_misc/register || exit 97"
        echo 'exec "$@"'
    } >"$as_aarch64"
    chmod 755 "$as_aarch64"
    in_namespace=(unshare --user --map-root-user --mount --propagation private "$as_aarch64")
    "${in_namespace[@]}" true 2>/dev/null ||
        skip "binfmt_misc cannot be mounted in a user namespace here (Linux 6.7 or later does it)"
}

# autorun_case MACHINE FOLDER PATH EXPECTED [LIBRARY_PATH THE_PROGRAMS]: runs
# the medium's autorun from FOLDER (root or decoy) with only DISPLAY, HOME,
# PATH, a fresh TMPDIR and XDG_RUNTIME_DIR (and the harness's marker), and
# LD_LIBRARY_PATH when LIBRARY_PATH is given. MACHINE is this machine
# ("native") or the one a stand-in uname first on PATH names. EXPECTED is the
# medium's program whose window must show the poster, or "none": one line
# saying the medium has no program for MACHINE, a nonzero status, no window.
# THE_PROGRAMS is the LD_LIBRARY_PATH the program must get.
autorun_case() {
    local machine=$1 folder=$2 path=$3 expected=$4 run=$CASE_DIR/run why='' pid='' shot point got want
    local prefix=() status=running started library_path=()
    [[ -z ${5+set} ]] || library_path=(LD_LIBRARY_PATH="$5")
    [[ $expected == linux/aarch64/launcher ]] && as_aarch64_prefix && prefix=("${in_namespace[@]}")
    [[ -n ${medium:-} ]] || unpack
    make_decoy
    [[ $folder == root ]] && folder=$medium
    [[ $folder == decoy ]] && folder=$decoy
    [[ $machine == native ]] || path=$(standin_for "$machine"):$path
    h_xvfb 1024x768 || fail "no Xvfb could be started"
    mkdir -p "$run"/{home,tmp,xdg}
    chmod 700 "$run"/{home,tmp,xdg}
    (cd "$folder" && exec "${prefix[@]}" env -i DISPLAY="$DISPLAY" HOME="$run/home" PATH="$path" \
        TMPDIR="$run/tmp" XDG_RUNTIME_DIR="$run/xdg" HARNESS_CASE="$CASE_DIR" "${library_path[@]}" \
        "$medium/autorun") 2>"$run/stderr" &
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
    [[ ! -e $CASE_DIR/planted-ran ]] || why+="a library planted at the medium's root was loaded; "
    if [[ -n ${5+set} && -n $pid ]]; then
        got=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^LD_LIBRARY_PATH=//p')
        [[ $got == "${6-}" ]] || why+="the program got LD_LIBRARY_PATH '$got', not '${6-}'; "
    fi
    end_case_processes
    poll 5 test "$(visible_windows)" -eq 0 || why+="a window stays after the program was killed; "
    [[ -z $why ]] || fail "$why"
}

# planted AUTORUN_CASE_ARGS...: autorun_case with libraries planted at the
# medium's root, where autorun starts the program: an empty or relative entry
# of LD_LIBRARY_PATH must not reach them. Each leaves a file when loaded.
planted() {
    local source=$CASE_DIR/planted.c library
    unpack
    printf '%s\n' '#include <fcntl.h>' '#include <unistd.h>' \
        "__attribute__((constructor)) static void planted(void) { close(open(\"$CASE_DIR/planted-ran\", O_WRONLY | O_CREAT, 0644)); }" \
        >"$source"
    chmod u+w "$medium"
    for library in libX11.so.6 libwayland-client.so.0 libxcb.so.1; do
        cc -shared -fPIC -o "$medium/$library" "$source" || fail "cc could not build the planted $library"
    done
    chmod u-w "$medium"
    autorun_case "$@"
}

#      name                          check
h_case image_modes                   case_image_modes
h_case medium_files                  case_medium_files
h_case licenses                      case_licenses
h_case medium_without_aarch64        case_medium_without_aarch64

#      name                          how                  machine  folder path             expected
h_case autorun_from_medium_root      autorun_case         native   root   /usr/bin:/bin    linux/x86_64/launcher
h_case autorun_from_another_folder   autorun_case         native   decoy  .:/usr/bin:/bin  linux/x86_64/launcher
h_case autorun_on_amd64_name         autorun_case         amd64    root   /usr/bin:/bin    linux/x86_64/launcher
h_case autorun_on_aarch64            autorun_case         aarch64  decoy  /usr/bin:/bin    linux/aarch64/launcher
h_case autorun_on_arm64_name         autorun_case         arm64    root   /usr/bin:/bin    linux/aarch64/launcher
h_case autorun_on_riscv64            autorun_case         riscv64  decoy  /usr/bin:/bin    none
h_case autorun_on_i686               autorun_case         i686     root   /usr/bin:/bin    none

# Absolute entries of LD_LIBRARY_PATH stay, in their order; the program gets
# the list without the others (last column, empty for unset).
#      name                              how     machine folder path           expected               LD_LIBRARY_PATH        the program's
h_case autorun_library_path_empty_entry  planted native  root   /usr/bin:/bin  linux/x86_64/launcher  "/opt/none:"           "/opt/none"
h_case autorun_library_path_dot_first    planted native  decoy  /usr/bin:/bin  linux/x86_64/launcher  ".:/opt/a:lib;/opt/b"  "/opt/a:/opt/b"
h_case autorun_library_path_only_empty   planted native  root   /usr/bin:/bin  linux/x86_64/launcher  ""                     ""

h_finish
