#!/usr/bin/env bash
# check_wayland_floor.py must refuse what would not open a Wayland window on
# the floor release: SDL's Wayland table as Debian ships it (before this
# project's patch, wl_proxy_marshal_flags is a name the client module cannot
# do without), a floor library that lacks a name the program needs, and a
# library the program opens that has no list.
#
# Usage: wayland_floor_refusals.sh CHECKER PROGRAM SDL_SOURCE FLOOR_DIR PATCH
set -uo pipefail
[[ $# -eq 5 ]] || { echo "usage: $0 CHECKER PROGRAM SDL_SOURCE FLOOR_DIR PATCH" >&2; exit 2; }
checker=$1 program=$2 sdl=$3 floor=$4 patch=$(realpath "$5")
work=$(mktemp -d /tmp/wayland-floor.XXXXXX)
trap 'rm -rf "$work"' EXIT
wayland=src/video/wayland
optional=(--may-lack WAYLAND_CLIENT_1_20 --may-lack WAYLAND_LIBDECOR --absent libdecor-0.so.0)

# Debian's SDL: the patched files taken back.
mkdir -p "$work/debian/$wayland"
cp "$sdl/$wayland/SDL_waylandsym.h" "$sdl/$wayland/SDL_waylanddyn.c" "$work/debian/$wayland/"
patch -s -R -p1 -d "$work/debian" -i "$patch" || { echo "FAIL the patch does not come off"; exit 1; }
# A floor without wl_proxy_get_tag, one without libwayland-cursor's list.
cp -R "$floor" "$work/no-tag"
sed -i '/^wl_proxy_get_tag$/d' "$work/no-tag/libwayland-client.so.0.symbols"
cp -R "$floor" "$work/no-cursor-list"
rm "$work/no-cursor-list/libwayland-cursor.so.0.symbols"

failed=0
while IFS='|' read -r name source floor_dir expected; do
    out=$(python3 "$checker" "$program" "$source" "$floor_dir" "${optional[@]}")
    status=$?
    if [[ $status == 1 ]] && grep -q -- "$expected" <<<"$out"; then
        echo "PASS refuses $name"
    else
        echo "FAIL refuses $name (status $status, no line with '$expected'):"
        echo "$out"
        failed=1
    fi
done <<EOF
Debian's SDL table|$work/debian|$floor|it asks for wl_proxy_marshal_flags (module WAYLAND_CLIENT)
a floor without wl_proxy_get_tag|$sdl|$work/no-tag|it asks for wl_proxy_get_tag
a library without a list|$sdl|$work/no-cursor-list|it opens libwayland-cursor.so.0
EOF
exit $failed
