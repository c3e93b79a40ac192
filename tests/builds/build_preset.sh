#!/usr/bin/env bash
# Brings one preset's program up to date in REPO_ROOT/build/<folder>: the
# Windows program (win32) or the Linux program for 64-bit ARM (linux-arm64).
# CTest runs it once per run as the fixture the tests of that program require;
# the scripts run it themselves when used by hand.
#   build_preset.sh REPO_ROOT PRESET PROGRAM FILE_SAYS
# PROGRAM is relative to REPO_ROOT; FILE_SAYS is what `file -b` must say of it.
set -uo pipefail
[[ $# -eq 4 ]] || { echo "usage: $0 REPO_ROOT PRESET PROGRAM FILE_SAYS" >&2; exit 2; }
repo=$(cd "$1" && pwd)
preset=$2 program=$repo/$3 says=$4
folder=$(sed -n "/\"name\": \"$preset\"/,/binaryDir/s|.*\"binaryDir\": \"\${sourceDir}/\([^\"]*\)\".*|\1|p" \
    "$repo/CMakePresets.json" | head -n 1)
[[ -n $folder ]] || { echo "build-$preset: no such preset" >&2; exit 2; }
if [[ ! -f $repo/$folder/CMakeCache.txt ]]; then
    (cd "$repo" && cmake --preset "$preset" >/dev/null) || { echo "build-$preset: the preset does not configure" >&2; exit 1; }
fi
(cd "$repo" && cmake --build --preset "$preset" -j"$(nproc)" >/dev/null) ||
    { echo "build-$preset: the program does not build" >&2; exit 1; }
file -b "$program" | grep -q "$says" || { echo "build-$preset: $program is not $says" >&2; exit 1; }
echo "build-$preset: $program is up to date"
