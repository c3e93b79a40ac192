#!/usr/bin/env bash
# The root-making tests without network (a network namespace with none):
# they fail within seconds with one line saying why, and a root's tarball
# left by an interrupted run (written, but not recorded as complete) is not
# taken as made.
#
# Usage: roots_refusals.sh PROGRAM
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
[[ $# -eq 1 ]] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
program=$1
work=$(mktemp -d /tmp/roots-refusals.XXXXXX)
trap 'rm -rf "$work"' EXIT

failed=0
# case NAME EXPECTED_LINE COMMAND...: status 1 within 60 s, one line, the expected one.
case_() {
    local name=$1 expected=$2 out status
    shift 2
    out=$(timeout 60 unshare --net -- "$@" 2>&1)
    status=$?
    if [[ $status == 1 && $(wc -l <<<"$out") == 1 && $out == "$expected"* ]]; then
        echo "PASS $name"
    else
        echo "FAIL $name (status $status):"
        echo "$out"
        failed=1
    fi
}

mkdir -p "$work/empty" "$work/left/roots"
# What an interrupted run leaves: a half-written tarball and one written but
# never recorded with its options.
head -c 4096 /dev/zero >"$work/left/roots/bullseye-desktop.part.1.tar"
tar -cf "$work/left/roots/bullseye-desktop.tar" -C "$here" roots.sh

case_ "no network: the Debian 12 root" "fresh-debian: mmdebstrap could not make a Debian bookworm root" \
    bash "$here/run_fresh_debian.sh" "$repo" "$work/empty"
case_ "no network: the Debian 11 root" "userland-bullseye: mmdebstrap could not make a Debian bullseye root" \
    bash "$here/run_userland.sh" "$repo" "$work/empty" "$program" bullseye
case_ "a tarball an interrupted run left is made again" \
    "userland-bullseye: mmdebstrap could not make a Debian bullseye root" \
    bash "$here/run_userland.sh" "$repo" "$work/left" "$program" bullseye
[[ ! -e $work/left/roots/bullseye-desktop.part.1.tar ]] || { echo "FAIL the half-written tarball is still there"; failed=1; }
exit $failed
