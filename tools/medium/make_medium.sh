#!/usr/bin/env bash
# Lays out the distribution medium and its ISO 9660 image:
#   BUILD/medium/      launcher.exe at the root, autorun.inf, Lumar/ art
#   BUILD/medium.iso   the same folder as a CD image (Joliet + Rock Ridge)
# Usage: make_medium.sh [REPO_ROOT] [BUILD_DIR]
# REPO_ROOT defaults to this script's repository, BUILD_DIR to REPO_ROOT/build.
# The Windows program is built with the win32 preset when it is missing.
set -euo pipefail

repo=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
build=${2:-$repo/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
exe=$build/win32/launcher.exe

if [[ ! -f $exe ]]; then
    echo "make_medium: $exe missing, building the win32 preset"
    (cd "$repo" && cmake --preset win32 >/dev/null && cmake --build --preset win32)
fi

medium=$build/medium
rm -rf "$medium"
mkdir -p "$medium/Lumar"
cp "$exe" "$medium/launcher.exe"
# Windows reads autorun.inf in either line ending; write CR LF as it expects.
sed 's/\r$//; s/$/\r/' "$repo/art/medium/autorun.inf" > "$medium/autorun.inf"
cp "$repo/art/medium/Lumar/Btn11.jpg" "$repo/art/medium/Lumar/Clk11.jpg" "$medium/Lumar/"

if command -v xorriso >/dev/null; then
    mkiso=(xorriso -as mkisofs)
elif command -v genisoimage >/dev/null; then
    mkiso=(genisoimage)
else
    echo "make_medium: installing xorriso"
    apt-get install -y xorriso >/dev/null
    mkiso=(xorriso -as mkisofs)
fi
if ! out=$("${mkiso[@]}" -quiet -J -R -V HWG2009 -o "$build/medium.iso" "$medium" 2>&1); then
    echo "$out" >&2
    exit 1
fi

echo "make_medium: $medium and $build/medium.iso"
