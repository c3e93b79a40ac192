#!/usr/bin/env bash
# Brings the Linux program for 64-bit ARM (the linux-arm64 preset, into
# REPO_ROOT/build/linux-arm64) up to date. CTest runs it once per run as the
# fixture the ARM64 cases require; run_arm64_e2e.sh runs it when used by hand.
#   build_arm64.sh REPO_ROOT
set -uo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 REPO_ROOT" >&2; exit 2; }
repo=$(cd "$1" && pwd)
program=$repo/build/linux-arm64/launcher
command -v aarch64-linux-gnu-g++ >/dev/null || { echo "arm64-build: aarch64-linux-gnu-g++ is missing" >&2; exit 2; }
if [[ ! -f $repo/build/linux-arm64/CMakeCache.txt ]]; then
    (cd "$repo" && cmake --preset linux-arm64 >/dev/null) || { echo "arm64-build: the linux-arm64 preset does not configure" >&2; exit 1; }
fi
(cd "$repo" && cmake --build --preset linux-arm64 -j2 >/dev/null) || { echo "arm64-build: the aarch64 program does not build" >&2; exit 1; }
file -b "$program" | grep -q 'ARM aarch64' || { echo "arm64-build: $program is not an aarch64 program" >&2; exit 1; }
echo "arm64-build: $program is up to date"
