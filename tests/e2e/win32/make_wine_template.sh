#!/usr/bin/env bash
# The Wine prefix every Windows end-to-end case copies, and the small Windows
# programs the cases run beside the launcher: made once per test run as the
# CTest fixture e2e.wine.prefix (wineboot alone takes half a minute).
#
# Usage: make_wine_template.sh TEMPLATE_DIR
#   TEMPLATE_DIR/prefix      the prefix, its temporary folder made
#   TEMPLATE_DIR/temp_rel    that temporary folder, relative to the prefix
#   TEMPLATE_DIR/*.exe       grow_window.exe, dpi_changed.exe, msaa_probe.exe
#   TEMPLATE_DIR/done        what it was made for: Wine's version and the sums
#                            of the helpers' sources and of this script
# A template made for the same Wine and sources is kept. Otherwise it is made
# whole under a temporary name beside TEMPLATE_DIR and renamed, so a run cut
# short never leaves half a prefix for the cases to copy. The locales the
# cases run in are generated here when missing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../harness/harness.sh
source "$here/../../harness/harness.sh"
# shellcheck source=wine_lib.sh
source "$here/wine_lib.sh"

[[ $# -ge 1 ]] || { echo "usage: $0 TEMPLATE_DIR" >&2; exit 2; }
mkdir -p "$(dirname "$1")"
dest=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
lacking="$(wine_tools_missing) $(command -v i686-w64-mingw32-g++-win32 >/dev/null || echo i686-w64-mingw32-g++-win32)"
[[ -z ${lacking// /} ]] || { echo "wine-template: missing: $lacking" >&2; exit 2; }
h_begin wine-template "${@:2}"
: "${H_DEADLINE:=300}"

ensure_locales() {
    local name
    for name in en_US ja_JP zh_TW zh_CN; do
        locale -a 2>/dev/null | grep -qix "$name.utf-\?8" && continue
        localedef -i "$name" -f UTF-8 "$name.UTF-8" || fail "the locale $name.UTF-8 cannot be generated"
    done
}

build_helpers() {  # build_helpers FOLDER
    local cxx=i686-w64-mingw32-g++-win32
    $cxx -O1 -static -s "$here/grow_window.cpp" -o "$1/grow_window.exe" ||
        fail "the window-growing helper does not build"
    $cxx -O1 -static -s "$here/dpi_changed.cpp" -o "$1/dpi_changed.exe" ||
        fail "the density-change helper does not build"
    $cxx -std=c++20 -O1 -Wall -Wextra -Werror -static -s "$here/msaa_probe.cpp" \
        -loleacc -loleaut32 -lole32 -luuid -o "$1/msaa_probe.exe" || fail "the MSAA probe does not build"
}

case_prefix() {
    local stamp
    stamp=$({ wine --version; cat "$here"/{grow_window,dpi_changed,msaa_probe}.cpp "$0"; } | sha256sum | cut -d' ' -f1)
    ensure_locales
    if [[ -f $dest/done && $(cat "$dest/done") == "$stamp" ]]; then
        echo "wine-template: $dest is up to date"
        return 0
    fi
    new=$(mktemp -d "$dest.new.XXXXXX") || fail "no folder beside $dest"
    trap 'WINEPREFIX=$new/prefix wineserver -k >/dev/null 2>&1; rm -rf "$new"' EXIT
    build_helpers "$new"
    mkdir -p "$CASE_DIR/home"
    export HOME=$CASE_DIR/home WINEPREFIX=$new/prefix
    h_xvfb 1024x768 || fail "no Xvfb could be started"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    local temp_win temp_unix temp_rel
    temp_win=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
    temp_unix=$(winepath -u "$temp_win" 2>/dev/null)
    wineserver -w
    temp_rel=${temp_unix#"$WINEPREFIX/"}
    [[ -n $temp_win && -n $temp_rel && $temp_rel != "$temp_unix" ]] ||
        fail "the prefix has no temporary folder ($temp_win -> $temp_unix)"
    mkdir -p "$WINEPREFIX/$temp_rel"
    echo "$temp_rel" >"$new/temp_rel"
    echo "$stamp" >"$new/done"
    rm -rf "$dest"
    mv "$new" "$dest" || fail "$new cannot be renamed to $dest"
    echo "wine-template: $dest made"
}

h_case prefix case_prefix

h_finish
