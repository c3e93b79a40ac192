# shellcheck shell=bash
# Debian roots made with mmdebstrap, for running commands as on another
# machine. Sourced by the tests that start from nothing or run the program on
# other Debian releases. Needs root.
#
#   root_tarball SUITE TARBALL [MMDEBSTRAP_OPTION...]
#       (mirrors, when not Debian's: the array ROOT_MIRRORS)
#       TARBALL made once by mmdebstrap and kept (the build folder caches it)
#       for as long as the suite and options stay the same.
#       It is written under a temporary name and renamed when complete, so a
#       run that was interrupted leaves no tarball that could be taken as made.
#   root_unpack TARBALL DIR
#       DIR (new, removed first if left by an interrupted run) holding the root.
#   root_run DIR TIMEOUT COMMAND...
#       COMMAND as root inside DIR: a mount namespace of its own with DIR bound
#       onto itself (so that unshare -m works in there too), its own /proc,
#       /sys, /dev/shm and /tmp, the host's /dev and /dev/pts, and a copy of
#       the host's resolv.conf. Every mount goes with the namespace; TIMEOUT
#       seconds at most, then the whole process group is killed.
#
# Each fails with one line on stderr saying why (ROOTS_WHO names the test).

ROOTS_WHO=${ROOTS_WHO:-roots}
ROOT_MIRRORS=("${ROOT_MIRRORS[@]}")

root_tarball() {
    local suite=$1 tarball=$2
    shift 2
    # Kept with the options it was made with: other options make it again.
    local options="$suite $*"
    ((${#ROOT_MIRRORS[@]})) && options+=" ${ROOT_MIRRORS[*]}"
    [[ -s $tarball && $(cat "${tarball%.tar}.options" 2>/dev/null) == "$options" ]] && return 0
    command -v mmdebstrap >/dev/null || {
        echo "$ROOTS_WHO: mmdebstrap is missing (tools/install_deps.sh test installs it)" >&2
        return 1
    }
    mkdir -p "$(dirname "$tarball")"
    local part=${tarball%.tar}.part.$$.tar log=${tarball%.tar}.log
    rm -rf "${tarball%.tar}".part.*
    # Short network timeouts, one retry: with no network this ends in seconds.
    if ! timeout -k 10 900 mmdebstrap --variant=apt --format=tar \
            --aptopt='Acquire::Retries "1"' --aptopt='Acquire::http::Timeout "30"' \
            "$@" "$suite" "$part" "${ROOT_MIRRORS[@]}" >"$log" 2>&1; then
        rm -f "$part"
        echo "$ROOTS_WHO: mmdebstrap could not make a Debian $suite root (is deb.debian.org reachable?): $(grep -m1 -E '^(E:|W: Failed|E )|error' "$log" || tail -n1 "$log")" >&2
        return 1
    fi
    mv "$part" "$tarball"
    printf '%s\n' "$options" >"${tarball%.tar}.options"
}

root_unpack() {
    local tarball=$1 dir=$2
    rm -rf "$dir"
    mkdir -p "$dir"
    tar -C "$dir" -xf "$tarball" || { echo "$ROOTS_WHO: could not unpack $tarball" >&2; return 1; }
}

root_run() {
    local dir=$1 seconds=$2
    shift 2
    cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
    timeout -k 10 "$seconds" unshare --mount --propagation private -- /bin/bash -c '
        set -e
        root=$1
        shift
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount -t sysfs sysfs "$root/sys"
        mount --bind /dev "$root/dev"
        mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
        mount --bind /dev/pts "$root/dev/pts"
        mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
        exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 TERM=dumb "$@"' roots "$dir" "$@"
}
