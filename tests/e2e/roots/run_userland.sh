#!/usr/bin/env bash
# The medium's x86-64 Linux program on another Debian release: a root of that
# release made with mmdebstrap (its main suite only; X and Wayland servers,
# the tools that look at the screen, and the libraries a desktop has, but no
# SDL2), the medium's Linux files laid out in it as make_medium.sh lays them
# out (autorun, linux/x86_64/launcher, Lumar/; the Windows program and the
# rest of the medium play no part here), and desktop_checks.sh run there on
# X11 and on Wayland. The poster must be the one the same program shows here
# on Debian 12, pixel for pixel.
#
# Usage: run_userland.sh REPO BUILD_DIR PROGRAM SUITE [MIRROR...]
# (MIRROR: for a suite that is not Debian's, its archive, as mmdebstrap takes it)
# The root's tarball is kept in BUILD_DIR/roots; the root is unpacked afresh
# for every run and removed after.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 4 ]] || { echo "usage: $0 REPO BUILD_DIR PROGRAM SUITE [MIRROR...]" >&2; exit 2; }
repo=$(cd "$1" && pwd)
program=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
suite=$4
ROOT_MIRRORS=("${@:5}")
# A Debian suite: its main archive only, without its updates and security
# suites (Debian 11's lacks some i386 builds; the release as it was made).
((${#ROOT_MIRRORS[@]})) || ROOT_MIRRORS=("deb http://deb.debian.org/debian $suite main")
ROOTS_WHO=userland-$suite
# shellcheck source=roots.sh
source "$here/roots.sh"
mkdir -p "$2/roots"
roots=$(cd "$2/roots" && pwd)
[[ $(id -u) == 0 ]] || { echo "$ROOTS_WHO: needs root (mmdebstrap, chroot, mounts)"; exit 1; }
[[ -x $program ]] || { echo "$ROOTS_WHO: no program at $program"; exit 1; }

# What a desktop of that release has for the program's window, and the tools
# the checks use.
packages=xvfb,xdotool,imagemagick,weston,x11-utils,python3,libxcursor1,libxi6,libxrandr2,libxss1
packages+=,libxkbcommon0,libwayland-cursor0,libwayland-egl1,libegl1,libgles2
root_tarball "$suite" "$roots/$suite-desktop.tar" --include="$packages" || exit 1

work=$(mktemp -d /tmp/userland.XXXXXX)
dir=$roots/$suite-run
cleanup() { rm -rf "$dir" "$work"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

# lay_out MEDIUM: the medium's Linux files, as make_medium.sh lays them out.
lay_out() {
    mkdir -p "$1"
    cp -R "$repo/art/medium/." "$1/"
    install -D -m 755 "$program" "$1/linux/x86_64/launcher"
    chmod 755 "$1/autorun"
}
checks_files() {
    mkdir -p "$1"
    cp "$here/desktop_checks.sh" "$repo/tests/e2e/linux/find_in_shot.py" "$repo/art/form/background.jpg" "$1/"
}

# The picture on Debian 12, this machine.
lay_out "$work/medium"
checks_files "$work/checks"
if ! bash "$work/checks/desktop_checks.sh" x11 "$work/medium" "$work/debian12" >"$work/debian12.log" 2>&1; then
    cat "$work/debian12.log"
    echo "$ROOTS_WHO: FAIL: the program does not pass on Debian 12 itself"
    exit 1
fi

root_unpack "$roots/$suite-desktop.tar" "$dir" || exit 1
medium="/media/Halvex Medium"
lay_out "$dir$medium"
checks_files "$dir/root/checks"
cp "$work/debian12/poster-x11.png" "$dir/root/checks/debian12.png"
version_of() { awk -v p="Package: $1" '$0 == p { found = 1 } found && /^Version:/ { print $2; exit }' "$dir/var/lib/dpkg/status"; }
echo "$ROOTS_WHO: $(sed -n 's/^PRETTY_NAME=//p' "$dir/etc/os-release" | tr -d '"'): libc6 $(version_of libc6)," \
    "libwayland-client0 $(version_of libwayland-client0), weston $(version_of weston)"
failed=0
sdl=$(find "$dir/usr/lib" "$dir/lib" -name 'libSDL2*' -print -quit 2>/dev/null)
[[ -z $sdl ]] || { echo "FAIL the root has SDL2 (${sdl#"$dir"}): it would prove nothing"; failed=1; }
for mode in x11 wayland; do
    root_run "$dir" 180 /bin/bash /root/checks/desktop_checks.sh "$mode" "$medium" /root/out \
        /root/checks/debian12.png
    status=$?
    ((status == 124)) && echo "FAIL $mode: the checks did not end within 3 minutes"
    ((status == 0)) || failed=1
done
((failed == 0)) && echo "$ROOTS_WHO: PASS" || echo "$ROOTS_WHO: FAIL"
exit $failed
