#!/usr/bin/env bash
# The README's run command as a new user meets it: a fresh Debian 12 root
# with nothing but apt, git and the certificates (mmdebstrap), the commit
# under test cloned into it (git clone of REPO at HEAD: uncommitted changes
# are not part of it), and `bash tools/run.sh` run there as root. Passes when
# it prints the screenshot's path and that file exists.
#
# Usage: run_fresh_debian.sh REPO BUILD_DIR
# The base root's tarball is kept in BUILD_DIR/roots; the root itself is made
# afresh from it on every run and removed after; the screenshot is kept.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ROOTS_WHO=fresh-debian
# shellcheck source=roots.sh
source "$here/roots.sh"

[[ $# -eq 2 ]] || { echo "usage: $0 REPO BUILD_DIR" >&2; exit 2; }
repo=$(cd "$1" && pwd)
mkdir -p "$2/roots"
roots=$(cd "$2/roots" && pwd)
[[ $(id -u) == 0 ]] || { echo "fresh-debian: needs root (mmdebstrap, chroot, mounts)"; exit 1; }
commit=$(git -C "$repo" rev-parse HEAD) || { echo "fresh-debian: $repo is no git repository"; exit 1; }

root_tarball bookworm "$roots/bookworm-base.tar" --include=git,ca-certificates || exit 1
dir=$roots/fresh
cleanup() { rm -rf "$dir"; }
trap cleanup EXIT
trap 'exit 130' INT TERM
root_unpack "$roots/bookworm-base.tar" "$dir" || exit 1

git clone -q --no-hardlinks "$repo" "$dir/root/src" && git -C "$dir/root/src" checkout -q --detach "$commit" ||
    { echo "fresh-debian: could not clone $commit"; exit 1; }
echo "fresh-debian: commit $commit in a fresh Debian 12 root"

# What a new machine offers: no display, the repository's folder, root.
started=$(date +%s)
root_run "$dir" 2400 /bin/bash -c 'cd /root/src && bash tools/run.sh' >"$roots/fresh.log" 2>&1
status=$?
echo "fresh-debian: tools/run.sh ended with $status after $(($(date +%s) - started)) s"
shot=$(sed -n 's/^The launcher ran on a virtual display; its window: //p' "$roots/fresh.log" | tail -n1)
if [[ -z $shot ]]; then
    tail -n 15 "$roots/fresh.log"
    [[ $status == 124 ]] && echo "fresh-debian: FAIL: tools/run.sh did not end within 40 minutes" ||
        echo "fresh-debian: FAIL: tools/run.sh printed no screenshot (its output: $roots/fresh.log)"
    exit 1
fi
if [[ ! -s $dir$shot ]]; then
    echo "fresh-debian: FAIL: the screenshot $shot it printed does not exist"
    exit 1
fi
cp "$dir$shot" "$roots/fresh-screenshot.png"
echo "fresh-debian: PASS: the window's screenshot, $shot in the root, kept as $roots/fresh-screenshot.png"
