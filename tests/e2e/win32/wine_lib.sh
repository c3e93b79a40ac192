# shellcheck shell=bash disable=SC2034  # the variables set here are read by the scripts
# The Windows program under Wine, for the scripts that drive it
# (run_wine_e2e.sh, run_wine_a11y.sh, the medium's signing test): a copy of
# the template prefix (make_wine_template.sh) with drive M: on the medium, an
# X server of the case's own, the launcher started from M:'s root as a user
# would, and the window looked at and driven with xdotool and ImageMagick.
#
# Before wine_case the script sets WINE_TEMPLATE (the template's folder) and
# WINE_MEDIUM (the medium folder); wine_case needs CASE_DIR, the case's own
# folder (tests/harness/harness.sh gives one). Web pages are caught by a
# stand-in xdg-open first on PATH (Wine hands "explorer <address>" to
# xdg-open), one line per page in $dir/pages.log. No window manager: Wine then
# shows the client area alone as the X window, so positions are of the client
# area.

WINE_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../harness/wait.sh
source "$WINE_LIB/../../harness/wait.sh"
# shellcheck source=../../harness/servers.sh
source "$WINE_LIB/../../harness/servers.sh"

readonly caption="Halvex Web Guard 2009"
readonly site="http://www.halvex.com"
readonly key2009='HKLM\SOFTWARE\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}'
readonly key2008='HKLM\SOFTWARE\Orvanta\HWGOEM'
# Wine's frame for a window with a caption and a system menu, as
# AdjustWindowRectEx gives it: 3 pixels of border left, 19 of caption and 3
# of border on top. The client area lies this far from the window's Left/Top.
readonly frame_dx=3 frame_dy=22

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# wine_tools_missing: names the tools the Wine cases need that are missing.
wine_tools_missing() {
    local tool missing=()
    for tool in wine wineserver Xvfb xdpyinfo xdotool /usr/bin/import /usr/bin/convert /usr/bin/compare; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    echo "${missing[*]}"
}

# wine_table_begin TAG BUILD_DIR TEMPLATE_DIR [CASE...]: the arguments every
# table of Wine cases takes (sets build, WINE_TEMPLATE, WINE_MEDIUM), the
# tools checked, then the harness's h_begin.
wine_table_begin() {
    local tag=$1 lacking
    shift
    [[ $# -ge 2 ]] || { echo "usage: $0 BUILD_DIR TEMPLATE_DIR [CASE...]" >&2; exit 2; }
    build=$(cd "$1" && pwd) || exit 2
    WINE_TEMPLATE=$(realpath -m "$2")
    WINE_MEDIUM=$build/medium
    lacking=$(wine_tools_missing)
    [[ -z $lacking ]] || { echo "$tag: missing: $lacking" >&2; exit 2; }
    h_begin "$tag" "${@:3}"
}

# wine_case SCREEN LOCALE: the case's X server (WxH), its own copy of the
# template prefix with drive M: on the medium, the stand-in xdg-open. Sets
# dir, prefix, disp, loc, case_medium, temp_dir. Returns 1 (saying why in
# WINE_CASE_WHY) when something is missing.
wine_case() {
    dir=$CASE_DIR
    loc=$2
    prefix=$dir/prefix
    WINE_CASE_WHY=
    [[ -f $WINE_TEMPLATE/done && -s $WINE_TEMPLATE/temp_rel ]] ||
        { WINE_CASE_WHY="no template prefix in $WINE_TEMPLATE (the fixture e2e.wine.prefix makes it)"; return 1; }
    locale -a 2>/dev/null | grep -qix "${loc%%.*}.utf-\?8" ||
        { WINE_CASE_WHY="the locale $loc is missing (e2e.wine.prefix generates it)"; return 1; }
    mkdir -p "$dir/bin" "$dir/home"
    # The case's own HOME: Wine writes menu entries and caches there.
    export HOME=$dir/home
    cp -a "$WINE_TEMPLATE/prefix" "$prefix" || { WINE_CASE_WHY="the template prefix cannot be copied"; return 1; }
    # Each prefix has a wineserver of its own: it ends with the case (the
    # harness's sweep ends it too, by its marker, should this not run).
    [[ -n ${HARNESS_CASE:-} ]] && trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1' EXIT
    case_medium=$WINE_MEDIUM
    ln -sfn "$case_medium" "$prefix/dosdevices/m:"
    cat >"$dir/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >> '$dir/pages.log'
EOF
    chmod +x "$dir/bin/xdg-open"
    : >"$dir/pages.log"
    temp_dir=$prefix/$(cat "$WINE_TEMPLATE/temp_rel")
    h_xvfb "$1" || { WINE_CASE_WHY="no Xvfb of $1 could be started: $(tail -n 3 "$XVFB_LOG")"; return 1; }
    disp=$DISPLAY
}

# own_medium: the case's own copy of the medium on M:, for a case that changes it.
own_medium() {
    case_medium=$dir/medium
    cp -a "$WINE_MEDIUM/." "$case_medium"
    ln -sfn "$case_medium" "$prefix/dosdevices/m:"
}

# A helper program the template's fixture built (grow_window.exe, ...).
helper() { echo "$WINE_TEMPLATE/$1"; }

in_case() {  # in_case COMMAND...: runs a command in the case's prefix and locale
    env WINEPREFIX="$prefix" DISPLAY="$disp" LC_ALL="$loc" PATH="$dir/bin:$PATH" "$@"
}
# Waits until the prefix's wineserver has written what a command changed.
settle() { WINEPREFIX=$prefix wineserver -w; }

# Starts the launcher from the medium's root (the unix folder of M:\, so the
# current drive is M:); sets pid.
launch() {
    (cd "$case_medium" && exec env WINEPREFIX="$prefix" DISPLAY="$disp" LC_ALL="$loc" \
        PATH="$dir/bin:$PATH" wine 'M:\launcher.exe') >>"$dir/out.log" 2>&1 &
    pid=$!
}

find_window() {  # prints the X window ids captioned like the launcher
    DISPLAY=$disp xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null
}

# Waits for the window; sets win, X, Y, WIDTH, HEIGHT. Fails after 20 s.
wait_window() {
    local i
    for ((i = 0; i < 200; i++)); do
        win=$(find_window | head -n 1)
        if [[ -n $win ]]; then
            eval "$(DISPLAY=$disp xdotool getwindowgeometry --shell "$win")"
            sleep 0.5  # first paint
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits up to 20 s for the process to end while watching that no window
# appears; sets status (the exit code) and saw_window.
wait_exit_without_window() {
    local i
    saw_window=0
    for ((i = 0; i < 200; i++)); do
        [[ -n $(find_window) ]] && saw_window=1
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        status=timeout
        kill "$pid" 2>/dev/null
    else
        wait "$pid"
        status=$?
    fi
}

wait_exit() {  # wait_exit SECONDS: sets status
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        status=timeout
    else
        wait "$pid"
        status=$?
    fi
}

# Ends every Wine process of the prefix (the next launch starts afresh).
end_case() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
    wait "$pid" 2>/dev/null
}

# The window's last lines of output, for a failure's reason.
last_lines() { tail -n 3 "$dir/out.log"; }

# Client-area input and pixels.
move() { DISPLAY=$disp xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.3; }
click() { move "$1" "$2"; DISPLAY=$disp xdotool click "${3:-1}"; sleep 0.3; }
shot() {  # shot FILE LEFT TOP WIDTH HEIGHT: a part of the client area
    DISPLAY=$disp import -window root -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$1"
}
pixel() {  # pixel FILE X Y -> "R G B"
    convert "$1" -format '%[fx:round(255*p{'"$2,$3"'}.r)] %[fx:round(255*p{'"$2,$3"'}.g)] %[fx:round(255*p{'"$2,$3"'}.b)]' info:
}
far() { ! near "$@"; }
differing_pixels() {  # differing_pixels A B -> count
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}
near() {  # near "R G B" "R G B" TOLERANCE
    local a b i d
    read -ra a <<<"$1"
    read -ra b <<<"$2"
    for i in 0 1 2; do
        d=$((a[i] - b[i]))
        ((d < 0)) && d=$((-d))
        ((d <= $3)) || return 1
    done
}

# Waits up to 15 s for the stand-in xdg-open to have logged N lines.
pages_at_least() { (($(wc -l <"$dir/pages.log") >= $1)); }
wait_pages() { poll 15 pages_at_least "$1"; }
page() { sed -n "$1p" "$dir/pages.log"; }

no_reports() { ! grep -q '^launcher:' "$dir/out.log"; }
same_picture() { test "$(differing_pixels "$1" "$2")" = 0; }

# Makes the window taller (as a tiling window manager may) so that the exit
# button below the poster can be reached.
grow_window() { in_case wine "$(helper grow_window.exe)" "$1" "${2:-0}" >/dev/null 2>&1 && sleep 0.3; }
