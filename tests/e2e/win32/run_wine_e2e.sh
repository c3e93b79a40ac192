#!/usr/bin/env bash
# End-to-end tests of the 32-bit Windows launcher under Wine and Xvfb.
#
# Usage: run_wine_e2e.sh [REPO_ROOT] [BUILD_DIR]
#   REPO_ROOT  the repository (default: this script's repository)
#   BUILD_DIR  the top build folder holding win32/ and medium/ (default:
#              REPO_ROOT/build)
#
# The Windows program is built with the win32 preset and laid out on the
# medium (tools/medium/make_medium.sh); the medium folder is mapped to drive
# M: and the launcher started from that drive's root, as a user would. Each
# case runs in its own copy of one template Wine prefix. Web pages are caught
# by a stand-in xdg-open early on PATH (Wine hands "explorer <address>" to
# xdg-open). No window manager: Wine then shows the client area alone as the
# X window, so positions below are of the client area.
#
# Prints one PASS/FAIL line per check and closes with
#   wine-e2e: N passed, M failed
# The exit status is nonzero when any check failed.
set -uo pipefail

repo=$(cd "${1:-$(dirname "$0")/../../..}" && pwd)
build=${2:-$repo/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
medium=$build/medium

readonly caption="Halvex Web Guard 2009"
readonly site="http://www.halvex.com"
readonly key2009='HKLM\SOFTWARE\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}'
readonly key2008='HKLM\SOFTWARE\Orvanta\HWGOEM'
# Wine's frame for a window with a caption and a system menu, as
# AdjustWindowRectEx gives it: 3 pixels of border left, 19 of caption and 3
# of border on top. The client area lies this far from the window's Left/Top.
readonly frame_dx=3 frame_dy=22

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1${2:+: $2}"; }
check() {  # check NAME COMMAND...: passes when the command succeeds
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name" "$*"; fi
}
log() { echo "wine-e2e: $*" >&2; }

# --- Tools ---------------------------------------------------------------------

install_missing() {
    local packages=()
    command -v Xvfb >/dev/null || packages+=(xvfb)
    command -v xdotool >/dev/null || packages+=(xdotool)
    command -v import >/dev/null || packages+=(imagemagick)
    command -v localedef >/dev/null || packages+=(locales)
    command -v xorriso >/dev/null || command -v genisoimage >/dev/null || packages+=(xorriso)
    command -v cmake >/dev/null || packages+=(cmake make)
    command -v i686-w64-mingw32-g++-win32 >/dev/null ||
        packages+=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686)
    local need_wine32=0
    if ! command -v wine >/dev/null || ! dpkg -s wine32:i386 >/dev/null 2>&1; then
        need_wine32=1
        packages+=(wine wine32:i386)
    fi
    ((${#packages[@]})) || return 0
    log "installing ${packages[*]}"
    if ((need_wine32)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[@]}" >/dev/null
}

ensure_locales() {
    local name
    for name in en_US ja_JP zh_TW zh_CN; do
        if ! locale -a 2>/dev/null | grep -qix "$name.utf-\?8"; then
            log "generating $name.UTF-8"
            localedef -i "$name" -f UTF-8 "$name.UTF-8" || log "cannot generate $name.UTF-8"
        fi
    done
}

# --- Displays ------------------------------------------------------------------

xvfb_pids=()
free_display() {
    local n=$1
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    echo "$n"
}
start_display() {  # start_display VAR WIDTHxHEIGHT: sets VAR to ":N"
    local n
    n=$(free_display "${next_display:-91}")
    Xvfb ":$n" -screen 0 "$2x24" -noreset -nolisten tcp >/dev/null 2>&1 &
    xvfb_pids+=($!)
    next_display=$((n + 1))
    local i
    for ((i = 0; i < 100; i++)); do
        DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done
    printf -v "$1" ':%s' "$n"
}

# --- Cases ---------------------------------------------------------------------

work=$(mktemp -d /tmp/wine-e2e.XXXXXX)
case_prefixes=()
cleanup() {
    local p
    for p in "${case_prefixes[@]}"; do WINEPREFIX=$p wineserver -k >/dev/null 2>&1; done
    for p in "${xvfb_pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# new_case NAME DISPLAY LOCALE: a fresh prefix copy with drive M: on the
# medium and a stand-in xdg-open; sets dir, prefix, disp, loc, temp_dir.
new_case() {
    dir=$work/$1
    disp=$2
    loc=$3
    prefix=$dir/prefix
    mkdir -p "$dir/bin"
    cp -a "$work/template" "$prefix"
    case_prefixes+=("$prefix")
    case_medium=$medium
    ln -sfn "$medium" "$prefix/dosdevices/m:"
    cat >"$dir/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >> '$dir/pages.log'
EOF
    chmod +x "$dir/bin/xdg-open"
    : >"$dir/pages.log"
    temp_dir=$prefix/$temp_rel
}

# own_medium: the case's own copy of the medium on M:, for a case that changes it.
own_medium() {
    case_medium=$dir/medium
    cp -a "$medium/." "$case_medium"
    ln -sfn "$case_medium" "$prefix/dosdevices/m:"
}

in_case() {  # in_case COMMAND...: runs a command in the case's prefix and locale
    env WINEPREFIX="$prefix" DISPLAY="$disp" LC_ALL="$loc" PATH="$dir/bin:$PATH" "$@"
}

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

end_case() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
    wait "$pid" 2>/dev/null
}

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
    local a=($1) b=($2) i d
    for i in 0 1 2; do
        d=$((a[i] - b[i]))
        ((d < 0)) && d=$((-d))
        ((d <= $3)) || return 1
    done
}

# Waits up to 15 s for the stand-in xdg-open to have logged N lines.
wait_pages() {
    local i
    for ((i = 0; i < 150; i++)); do
        (($(wc -l <"$dir/pages.log") >= $1)) && return 0
        sleep 0.1
    done
    return 1
}
page() { sed -n "$1p" "$dir/pages.log"; }

no_reports() { ! grep -q '^launcher:' "$dir/out.log"; }
same_picture() { test "$(differing_pixels "$1" "$2")" = 0; }

# Makes the window taller (as a tiling window manager may) so that the exit
# button below the poster can be reached.
grow_window() { in_case wine "$work/grow_window.exe" "$1" "${2:-0}" >/dev/null 2>&1 && sleep 0.3; }

# make_template DISPLAY: the prefix every case copies; sets temp_win,
# temp_unix and temp_rel (its temporary folder, relative to the prefix).
# Fails when the prefix has no temporary folder.
make_template() {
    log "making the template prefix"
    WINEPREFIX=$work/template DISPLAY=$1 wineboot -i >/dev/null 2>&1
    WINEPREFIX=$work/template wineserver -w
    temp_win=$(WINEPREFIX=$work/template wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
    temp_unix=$(WINEPREFIX=$work/template winepath -u "$temp_win" 2>/dev/null)
    WINEPREFIX=$work/template wineserver -w
    temp_rel=${temp_unix#"$work/template/"}
    [[ -n $temp_win && $temp_rel != "$temp_unix" ]] || return 1
    mkdir -p "$work/template/$temp_rel"
}

# run_wine_a11y.sh sources the helpers above and runs its own cases.
[[ ${WINE_E2E_HELPERS_ONLY:-0} == 1 ]] && return 0

# --- Build and prepare -----------------------------------------------------------

install_missing
ensure_locales

log "building the Windows program and the medium"
if ! (cd "$repo" && cmake --preset win32 >/dev/null && cmake --build --preset win32 >/dev/null); then
    fail "the Windows program builds"
    echo "wine-e2e: $passed passed, $failed failed"
    exit 1
fi
if ! "$repo/tools/medium/make_medium.sh" "$repo" "$build" >/dev/null; then
    fail "the medium is laid out"
    echo "wine-e2e: $passed passed, $failed failed"
    exit 1
fi

# --- 0. The program file ------------------------------------------------------

# The resource headers and version strings of launcher.exe.
i686-w64-mingw32-windres -J coff -i "$build/win32/launcher.exe" -O rc 2>/dev/null |
    grep -E '^([0-9]+|"[A-Z0-9_]+") [A-Z0-9]|VALUE "|FILEVERSION|Has [0-9]+ elements' >"$work/resources.txt"
has() { grep -qE "$1" "$work/resources.txt"; }
# Icon group 1 (the lowest, the one the shell shows) holds the program's
# five images (256, 48, 32, 24, 16); group 2 the window's four (256, 48, 32, 16).
icon_groups=$(grep -A1 -E '^[12] 14 ' "$work/resources.txt" | grep -oE 'Has [0-9]+' | tr '\n' ' ')
check "the file's own icon is icon group 1 with 5 images, the window's group 2 with 4" \
    test "$icon_groups" = "Has 5 Has 4 "
# The window's art by the art catalog's names, at 1x and 2x.
for name in HAND_CURSOR HAND_CURSOR_2X; do check "the pointer $name is embedded" has "^\"$name\" 12 "; done
for name in BACKGROUND DOWNLOAD_NORMAL DOWNLOAD_HIGHLIGHT EXIT; do
    for suffix in "" _2X; do check "picture $name$suffix is embedded" has "^\"$name$suffix\" RCDATA"; done
done
check "version information names the product" has '"ProductName", "Halvex Web Guard 2009"'
check "version information describes the file" \
    has '"FileDescription", "Halvex Web Guard 2009 Launcher"'
check "version 1.0.0.0" has 'FILEVERSION 1, ?0, ?0, ?0'
check "a manifest is embedded" has '^1 24 '
check "launcher.exe is at the root of the medium with autorun.inf opening it" \
    grep -qx $'open=launcher.exe\r' "$medium/autorun.inf"

log "building the window-growing helper"
i686-w64-mingw32-g++-win32 -O1 -static -s "$repo/tests/e2e/win32/grow_window.cpp" \
    -o "$work/grow_window.exe" || fail "the window-growing helper builds"
i686-w64-mingw32-g++-win32 -O1 -static -s "$repo/tests/e2e/win32/dpi_changed.cpp" \
    -o "$work/dpi_changed.exe" || fail "the density-change helper builds"

start_display d1024 1024x768
start_display d800 800x600
start_display d640 640x480
start_display d2048 2048x1536

if ! make_template "$d1024"; then
    fail "the Wine prefix has a temporary folder" "$temp_win -> $temp_unix"
    echo "wine-e2e: $passed passed, $failed failed"
    exit 1
fi

# --- 1. English, 1024 x 768: window, place, hover, press, pages, marker ---------

new_case en_1024 "$d1024" en_US.UTF-8
launch
if wait_window; then
    pass "no suite installed: the window is shown"
    check "1024x768: client area 740x357" test "$WIDTH x $HEIGHT" = "740 x 357"
    check "1024x768: window at Left 2895, Top 2175 twips (193,145 px)" \
        test "$X,$Y" = "$((193 + frame_dx)),$((145 + frame_dy))"
    # The whole client area, pixel for pixel the committed screenshot: the
    # reference for the runs on other Windows versions below.
    move 300 100
    shot "$work/poster.png" 0 0 740 357
    check "the full poster matches docs/launcher-window-wine.png" \
        same_picture "$work/poster.png" "$repo/docs/launcher-window-wine.png"

    # Hover: the Download art (client 512,312, 160x34) lights up and goes back.
    move 300 100
    shot "$dir/normal.png" 512 312 160 34
    move 592 329
    shot "$dir/hover.png" 512 312 160 34
    move 300 100
    shot "$dir/after.png" 512 312 160 34
    cp "$dir/hover.png" "$work/download_lit.png"
    check "hover: the Download button lights up under the pointer" \
        test "$(differing_pixels "$dir/normal.png" "$dir/hover.png")" -gt 1000
    check "hover: the Download button goes back to its normal art" \
        test "$(differing_pixels "$dir/normal.png" "$dir/after.png")" -eq 0
    # The corner outside the button's curved end is transparent: it shows
    # the poster beneath, unchanged by the highlight.
    poster=$(pixel "$repo/art/form/background.jpg" 513 313)
    check "GIF transparency: the poster shows at the button's corner" \
        near "$(pixel "$dir/hover.png" 1 1)" "$poster" 16
    check "GIF transparency: the button itself is drawn over the poster" \
        far "$(pixel "$dir/normal.png" 80 17)" "$(pixel "$repo/art/form/background.jpg" 592 329)" 16

    # Press: the button sinks 20 twips (one pixel) while held.
    move 592 329
    DISPLAY=$disp xdotool mousedown 1
    sleep 0.4
    shot "$dir/pressed.png" 513 313 160 34
    DISPLAY=$disp xdotool mouseup 1
    sleep 0.4
    shot "$dir/released.png" 512 312 160 34
    convert "$dir/pressed.png" -crop 120x20+20+7 +repage "$dir/pressed_inner.png"
    convert "$dir/hover.png" -crop 120x20+20+7 +repage "$dir/hover_inner.png"
    check "press: the Download button sinks one pixel right and down" \
        test "$(differing_pixels "$dir/pressed_inner.png" "$dir/hover_inner.png")" -eq 0
    check "release: the Download button comes back" \
        test "$(differing_pixels "$dir/released.png" "$dir/hover.png")" -eq 0
    if wait_pages 1; then
        check "Download (en_US, 1033) opens $site/Halvex2009.asp" \
            test "$(page 1)" = "$site/Halvex2009.asp"
    else
        fail "Download (en_US, 1033) opens $site/Halvex2009.asp" "no page opened"
    fi

    # A right click on the button opens nothing.
    click 592 329 3
    sleep 2
    check "a right click on Download opens nothing" test "$(wc -l <"$dir/pages.log")" -eq 1

    # The logo hot spot opens the home page. Wine's browser bridge adds a
    # slash after a bare host name before the address reaches xdg-open.
    click 640 48
    if wait_pages 2; then
        check "the logo hot spot opens the home page ($site, slash added by Wine)" \
            test "$(page 2)" = "$site/"
    else
        fail "the logo hot spot opens the home page" "no page opened"
    fi

    # The check box: tick writes the marker, untick deletes it.
    marker=$temp_dir/HWGVer.ini
    click 17 342
    check "ticking the box writes the marker HWGVer.ini" test -f "$marker"
    check "the marker holds HWG2009 and CR LF" \
        test "$(od -An -c "$marker" 2>/dev/null | tr -s ' ')" = " H W G 2 0 0 9 \r \n"
    click 17 342
    check "unticking the box deletes the marker" test ! -e "$marker"
    check "no report lines from a normal run" no_reports

    # Tick again and close with the system's close command (Alt+F4): the
    # program ends, and the next start ends without a window.
    click 17 342
    DISPLAY=$disp xdotool key --window "$win" alt+F4 2>/dev/null
    wait_exit 15
    check "closing the window ends the program" test "$status" = 0
    launch
    wait_exit_without_window
    check "after ticking, the next start shows no window and ends" \
        test "$saw_window,$status" = "0,0"
else
    fail "no suite installed: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# --- 2. Japanese: product page, and a second copy ------------------------------

new_case ja_1024 "$d1024" ja_JP.UTF-8
launch
first_pid=$pid
if wait_window; then
    launch
    wait_exit 15
    check "a second copy ends at once" test "$status" = 0
    check "a second copy leaves one window" test "$(find_window | wc -l)" -eq 1
    pid=$first_pid
    click 592 329
    if wait_pages 1; then
        check "Download (ja_JP, 1041) opens $site/jp/Halvex2009.asp" \
            test "$(page 1)" = "$site/jp/Halvex2009.asp"
    else
        fail "Download (ja_JP, 1041) opens the Japanese page" "no page opened"
    fi
else
    fail "ja_JP: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# --- 3. Other screens and locales ----------------------------------------------

screen_case() {  # NAME DISPLAY LOCALE SCREEN LEFT_PX TOP_PX PAGE_PATH
    new_case "$1" "$2" "$3"
    launch
    if wait_window; then
        check "$4: window at Left/Top $5,$6 px" test "$X,$Y" = "$(($5 + frame_dx)),$(($6 + frame_dy))"
        # Where the window reaches past the screen's right edge (nothing
        # corrects the place), Wine may cut its X window near that edge.
        local screen_w=${4%x*}
        if ((X + 740 <= screen_w)); then
            check "$4: client area 740x357" test "$WIDTH x $HEIGHT" = "740 x 357"
        else
            check "$4: client area 357 high, reaching past the screen's right edge" \
                test "$HEIGHT" = 357 -a $((X + WIDTH)) -ge "$screen_w"
        fi
        click 592 329
        if wait_pages 1; then
            check "Download (${3%%.*}) opens $site$7" test "$(page 1)" = "$site$7"
        else
            fail "Download (${3%%.*}) opens $site$7" "no page opened"
        fi
    else
        fail "$4 (${3%%.*}): the window is shown" "$(tail -n 3 "$dir/out.log")"
    fi
    end_case
}
# 800x600: Top 915, Left 1215 twips, but the frame (746 wide) would reach
# past the work area's right edge: it moves left just enough. 640x480: Top 0,
# Left 0, and it never moves past the work area's left edge.
screen_case zh_tw_800 "$d800" zh_TW.UTF-8 800x600 $((800 - 740 - 2 * frame_dx)) 61 /tw/Halvex2009.asp
screen_case zh_cn_640 "$d640" zh_CN.UTF-8 640x480 0 0 /cn/Halvex2009.asp

# --- 3b. Denser displays: 144 and 192 DPI -----------------------------------------

# The program is DPI aware: at 1440/dpi twips a pixel its client area grows
# with the density (1110x536 at 144 dpi, 1480x714 at 192), its place is the
# described one in real pixels (2895, 2175 twips: 290, 218 and 386, 290), and
# it draws the 2x art, scaled to 3/4 at 144 dpi. (LogPixels is Wine's single
# density; Wine has no per-monitor change to test.)
dpi_case() {  # DPI WIDTH HEIGHT LEFT TOP
    new_case "dpi$1" "$d2048" en_US.UTF-8
    in_case wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    in_case wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w
    launch
    if wait_window; then
        check "$1 DPI: client area $2x$3" test "$WIDTH x $HEIGHT" = "$2 x $3"
        # The frame's borders grow with the density; the client area lies
        # right of and below the frame's corner by at most a few of them.
        check "$1 DPI: frame's corner at ($4,$5)" test $((X - $4)) -ge 0 -a $((X - $4)) -le 12 \
            -a $((Y - $5)) -ge 0 -a $((Y - $5)) -le 60
        shot "$dir/corner.png" $(($2 - 4)) $(($3 - 4)) 4 4
        check "$1 DPI: the poster reaches the client area's bottom right corner" \
            near "$(pixel "$dir/corner.png" 3 3)" "$(pixel "$repo/art/form/background_2x.jpg" 1479 713)" 24
        if [[ $1 == 192 ]]; then
            # 1:1 with the 2x poster: a detail of it, pixel for pixel (within JPEG decoders' noise).
            shot "$dir/detail.png" 60 60 400 200
            /usr/bin/convert "$repo/art/form/background_2x.jpg" -crop 400x200+60+60 +repage "$dir/detail_2x.png"
            local off
            off=$(/usr/bin/compare -metric AE -fuzz 6% "$dir/detail.png" "$dir/detail_2x.png" null: 2>&1 | awk '{ printf "%d", $1 }')
            check "192 DPI: the poster is the 2x art ($off of 80000 pixels off)" test "$off" -lt 800
        fi
    else
        fail "$1 DPI: the window is shown" "$(tail -n 3 "$dir/out.log")"
    fi
    end_case
}
dpi_case 144 1110 536 290 218
dpi_case 192 1480 714 386 290

# At 192 DPI a control reacts over exactly the pixels it is drawn on. In a
# window 300 pixels taller (the exit button, rows 817..928, shows): the box's
# first drawn column (21) ticks it and column 20 does not; the row below the
# exit art (929) shows the back colour and does not close the window; the
# art's first row (817) does.
drawn_is_hit_case() {
    new_case dpi192_drawn_is_hit "$d2048" en_US.UTF-8
    in_case wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    in_case wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w
    launch
    if wait_window; then
        grow_window 300
        eval "$(DISPLAY=$disp xdotool getwindowgeometry --shell "$win")"
        check "192 DPI: the grown client area is 1480x1014" test "$WIDTH x $HEIGHT" = "1480 x 1014"
        move 1200 100
        shot "$dir/edges.png" 0 0 1480 1014
        check "192 DPI: the box's border is drawn on column 21, not 20" \
            test "$(pixel "$dir/edges.png" 21 686)" = "64 64 64" -a "$(pixel "$dir/edges.png" 20 686)" != "64 64 64"
        check "192 DPI: the exit art starts on row 817, the back colour on row 929" \
            test "$(pixel "$dir/edges.png" 50 816)|$(pixel "$dir/edges.png" 50 929)" = "192 64 0|192 64 0" -a \
            "$(pixel "$dir/edges.png" 50 817)" != "192 64 0"
        marker=$temp_dir/HWGVer.ini
        click 20 686
        check "192 DPI: a click left of the box's drawn pixels does not tick it" test ! -e "$marker"
        click 21 686
        check "192 DPI: a click on the box's first drawn column ticks it" test -f "$marker"
        shot "$dir/exit_normal.png" 0 817 218 112
        move 50 817
        shot "$dir/exit_lit.png" 0 817 218 112
        check "192 DPI: the pointer on the exit art's first row lights it" \
            test "$(differing_pixels "$dir/exit_normal.png" "$dir/exit_lit.png")" -gt 1000
        click 50 929
        wait_exit 2
        check "192 DPI: a click on the back colour below the exit art leaves the window" test "$status" = timeout
        if [[ $status == timeout ]]; then
            click 50 817
            wait_exit 15
            check "192 DPI: a click on the exit art's first row closes the window" test "$status" = 0
        else
            fail "192 DPI: a click on the exit art's first row closes the window" "the window was gone before"
        fi
    else
        fail "192 DPI edges: the window is shown" "$(tail -n 3 "$dir/out.log")"
    fi
    end_case
}
drawn_is_hit_case

# Densities no screen has, from the registry or from a message another program
# posts. The program holds its density to 48..960 dpi (at 960 its client area
# is ten times the 96-dpi one) and ignores a WM_DPICHANGED without its
# suggested rectangle. Wine scales its own metrics and fonts by LogPixels
# unbounded, which at 65535 leaves little memory: the program then either
# shows its window or ends with status 1 and its one line, never by an
# exception or a crash.
extreme_dpi_case() {  # NAME LOGPIXELS POST: POST "DPI rect|null" or "-"
    local name=$1 logpixels=$2 post=$3
    new_case "dpi_extreme_$name" "$d2048" en_US.UTF-8
    in_case wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$logpixels" /f >/dev/null 2>&1
    in_case wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$logpixels" /f >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w
    launch
    if [[ $post == - ]]; then
        wait_window
        if kill -0 "$pid" 2>/dev/null; then
            pass "LogPixels $logpixels: the window shows"
        else
            wait_exit 1
            check "LogPixels $logpixels: no window, then status 1 with the failed line (got $status)" \
                test "$status" = 1 -a "$(grep -c '^launcher: failed: cannot show the window' "$dir/out.log")" = 1
        fi
    elif wait_window; then
        local before=${WIDTH}x$HEIGHT
        in_case wine "$work/dpi_changed.exe" $post >/dev/null 2>&1
        sleep 2
        win=$(find_window | head -n 1)
        [[ -n $win ]] && eval "$(DISPLAY=$disp xdotool getwindowgeometry --shell "$win")"
        check "WM_DPICHANGED $post: the window keeps running" kill -0 "$pid"
        if [[ $post == *null ]]; then
            check "WM_DPICHANGED $post: ignored, the client area stays $before (got ${WIDTH}x$HEIGHT)" \
                test "${WIDTH}x$HEIGHT" = "$before"
            move 300 100
            move 592 329
            shot "$dir/hover.png" 512 312 160 34
            check "WM_DPICHANGED $post: the window still answers (Download lights up)" \
                same_picture "$dir/hover.png" "$work/download_lit.png"
        else
            check "WM_DPICHANGED $post: the window grows at 960 dpi at most (got ${WIDTH}x$HEIGHT)" \
                test "$WIDTH" -gt 740 -a "$WIDTH" -le 7400
        fi
    else
        wait_exit 1
        fail "density $name: the window is shown" "exit $status: $(tail -n 3 "$dir/out.log")"
    fi
    end_case
}
extreme_dpi_case logpixels_65535 65535 -
extreme_dpi_case logpixels_0x7fffffff 0x7fffffff -
extreme_dpi_case posted_without_rectangle 96 "192 null"
extreme_dpi_case posted_9600 96 "9600 rect"

# --- 4. Start-up decisions without a window ---------------------------------------

no_window_case() {  # NAME DESCRIPTION SETUP...
    local name=$1 what=$2
    shift 2
    new_case "$name" "$d1024" en_US.UTF-8
    "$@"
    launch
    wait_exit_without_window
    check "$what: no window, the program ends" test "$saw_window,$status" = "0,0"
    check "$what: one line says why" test "$(grep -c '^launcher: not shown: ' "$dir/out.log")" = 1
    end_case
}
window_case() {  # NAME DESCRIPTION SETUP...
    local name=$1 what=$2
    shift 2
    new_case "$name" "$d1024" en_US.UTF-8
    "$@"
    launch
    if wait_window; then pass "$what: the window is shown"; else fail "$what: the window is shown"; fi
    end_case
}

plant_marker() { printf 'HWG2009\r\n' >"$temp_dir/HWGVer.ini"; }
reg_add() { in_case wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1; }
suite_2009() {
    reg_add "$key2009" PRODUCTNAME "Halvex Web Guard"
    reg_add "$key2009" PRODUCTVERSION "${1:-16.0.0.1}"
}
suite_2009_and_2008() { suite_2009 && reg_add "$key2008" version "15.0"; }
suite_2009_version_17() { suite_2009 17.0.0.1; }

no_window_case marker "marker present" plant_marker
no_window_case suite2009 "2009 edition installed" suite_2009
window_case suite2009_2008 "2009 and 2008 editions installed" suite_2009_and_2008
window_case suite2009_v17 "2009 key with version 17.0" suite_2009_version_17

# --- 5. Each Windows version Wine can pretend to be ---------------------------------

# Wine gives every function to every version, so these runs check the paths
# that depend on the version; the import check proves that the program loads.
version_case() {  # VERSION
    local v=$1
    new_case "version_$v" "$d1024" en_US.UTF-8
    in_case wine winecfg -v "$v" >/dev/null 2>&1
    launch
    if wait_window; then
        move 300 100  # off the buttons the pointer may still be over
        shot "$dir/poster.png" 0 0 740 357
        check "$v: the full poster shows" same_picture "$dir/poster.png" "$work/poster.png"
        local first_pid=$pid
        launch
        wait_exit 15
        check "$v: another copy ends at once, leaving one window" \
            test "$status,$(find_window | wc -l)" = "0,1"
        pid=$first_pid
    else
        fail "$v: the window is shown" "$(tail -n 3 "$dir/out.log")"
    fi
    end_case
    plant_marker
    launch
    wait_exit_without_window
    check "$v: marker present: no window, the program ends" test "$saw_window,$status" = "0,0"
    rm -f "$temp_dir/HWGVer.ini"
    suite_2009
    launch
    wait_exit_without_window
    check "$v: 2009 edition installed: no window, the program ends" \
        test "$saw_window,$status" = "0,0"
    end_case
}
for version in win2k winxp vista win7 win10; do version_case "$version"; done

# --- 6. No GDI+ in the system folder ------------------------------------------------

# As on XP, Vista and 7, where GDI+ lives only under WinSxS.
new_case no_gdiplus "$d1024" en_US.UTF-8
rm -f "$prefix/drive_c/windows/system32/gdiplus.dll" "$prefix/drive_c/windows/syswow64/gdiplus.dll"
launch
if wait_window; then
    move 300 100
    shot "$dir/poster.png" 0 0 740 357
    check "no gdiplus.dll: the full poster shows" same_picture "$dir/poster.png" "$work/poster.png"
    move 592 329
    shot "$dir/hover.png" 512 312 160 34
    check "no gdiplus.dll: the Download highlight draws" \
        same_picture "$dir/hover.png" "$work/download_lit.png"
    # The exit button's art from the medium is decoded as the pointer enters
    # and leaves it; the embedded exit art was decoded when the window showed.
    grow_window 120
    move 50 430
    move 300 100
    check "no gdiplus.dll: the exit art decodes, embedded and from the medium" no_reports
else
    fail "no gdiplus.dll: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# --- 6b. A window made taller and wider ----------------------------------------------

# 143 pixels taller and 80 wider (a 820x500 client area): the back colour
# wherever the poster does not reach, the exit button (client 0..108 x
# 409..464) drawn where it lies, and a click on its very first pixel (which
# the press offset moves from under the pointer) ends the program.
new_case grown "$d1024" en_US.UTF-8
launch
if wait_window; then
    grow_window 143 80
    eval "$(DISPLAY=$disp xdotool getwindowgeometry --shell "$win")"
    check "grown: the client area is 820x500" test "$WIDTH x $HEIGHT" = "820 x 500"
    move 300 100
    shot "$dir/grown.png" 0 0 820 500
    back_colour_at() { test "$(pixel "$dir/grown.png" "$1" "$2")" = "192 64 0"; }
    for spot in "200 357" "600 499" "109 430" "740 10" "819 499"; do
        # shellcheck disable=SC2086  # two numbers
        check "grown: the back colour at ($spot), where the poster does not reach" back_colour_at $spot
    done
    convert "$dir/grown.png" -crop 109x56+0+409 +repage "$dir/exit.png"
    exit_off=$(compare -metric AE -fuzz 6% "$dir/exit.png" "$repo/art/form/exit.jpg" null: 2>&1 | cut -d' ' -f1)
    check "grown: the exit button is drawn below the poster ($exit_off of 6104 pixels off)" \
        test "${exit_off%.*}" -lt 61
    click 0 409
    wait_exit 15
    check "grown: a click on the exit button's first pixel ends the program" test "$status" = 0
else
    fail "grown: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# --- 7. A link planted at the marker's path -----------------------------------------

# Wine sees a Unix symbolic link in the prefix as a link. Ticking replaces
# the link by the marker and never writes through it.
new_case marker_links "$d1024" en_US.UTF-8
launch
if wait_window; then
    marker=$temp_dir/HWGVer.ini
    is_marker() { test -f "$marker" -a ! -L "$marker" &&
        test "$(od -An -c "$marker" | tr -s ' ')" = " H W G 2 0 0 9 \r \n"; }
    printf 'precious\n' >"$dir/victim.txt"
    ln -sfn "$dir/victim.txt" "$marker"
    click 17 342
    check "a link to a file at the marker path: its target is untouched" \
        test "$(cat "$dir/victim.txt" 2>/dev/null)" = precious
    check "a link to a file at the marker path: the marker replaces the link" is_marker
    click 17 342
    mkdir -p "$dir/elsewhere"
    ln -sfn "$dir/elsewhere/HWGVer.ini" "$marker"
    click 17 342
    check "a dangling link at the marker path: nothing is created where it points" \
        test ! -e "$dir/elsewhere/HWGVer.ini"
    check "a dangling link at the marker path: the marker replaces the link" is_marker
else
    fail "marker links: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# --- 8. Medium pictures claiming too many pixels ------------------------------------

# The exit button's art with its frame header rewritten: the highlight claims
# 30,000 x 30,000 pixels, the normal art 5,000 x 5,000 (past the 4096 x 4096
# cap, which a system decoder would otherwise decode into 100 MB). Both are
# refused before decoding, like a missing picture.
new_case huge_pictures "$d1024" en_US.UTF-8
own_medium
claim_size() {  # claim_size JPEG PIXELS: a square frame of that many pixels a side
    python3 - "$1" "$2" <<'PY'
import sys
path, side = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
at = 2
while not (0xC0 <= data[at + 1] <= 0xCF and data[at + 1] not in (0xC4, 0xC8, 0xCC)):
    at += 2 + (data[at + 2] << 8 | data[at + 3])
data[at + 5:at + 9] = side.to_bytes(2, "big") * 2
open(path, "wb").write(data)
PY
}
claim_size "$case_medium/Lumar/Clk11.jpg" 30000
claim_size "$case_medium/Lumar/Btn11.jpg" 5000
launch
if wait_window; then
    grow_window 120
    move 50 430
    move 300 100
    sleep 0.5
    check "30000x30000 picture: refused like a missing one, in one line" \
        grep -qx 'launcher: failed: cannot load the picture \\Lumar\\Clk11.jpg' "$dir/out.log"
    check "5000x5000 picture (past the pixel cap): refused like a missing one, in one line" \
        grep -qx 'launcher: failed: cannot load the picture \\Lumar\\Btn11.jpg' "$dir/out.log"
    move 592 329
    shot "$dir/hover.png" 512 312 160 34
    check "pictures refused: the window still answers (Download lights up)" \
        same_picture "$dir/hover.png" "$work/download_lit.png"
else
    fail "pictures claiming too many pixels: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# The exit button's art a progressive JPEG of 8,000 scans (each a pass over
# all of its 4096 x 4096 pixels) and a JPEG header in front of an SVG: the
# first is refused by its scan count, the second because text stands where
# a segment must start, both at once, and the window keeps answering.
new_case hostile_pictures "$d1024" en_US.UTF-8
own_medium
python3 "$repo/tests/stress/hostile_picture.py" scans "$case_medium/Lumar/Clk11.jpg" 8000
python3 "$repo/tests/stress/hostile_picture.py" polyglot "$case_medium/Lumar/Btn11.jpg"
launch
if wait_window; then
    grow_window 120
    for _ in 1 2; do move 50 430; move 300 100; done
    move 592 329
    shot "$dir/hover.png" 512 312 160 34
    check "a scan bomb and a polyglot as the exit button's art: the window still answers at once" \
        same_picture "$dir/hover.png" "$work/download_lit.png"
    check "a scan bomb and a polyglot: each refused like a missing picture" \
        grep -qx 'launcher: failed: cannot load the picture \\Lumar\\Clk11.jpg' "$dir/out.log"
else
    fail "hostile pictures: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# The exit button's art a progressive JPEG of 3,000 scans behind a zero byte
# between its Huffman tables and its first scan: the system's decoder skips
# the byte and would pass over all 4096 x 4096 pixels 3,000 times (about a
# minute). The header check cannot count the scans past the byte and refuses
# it, at every visit, and the window keeps answering.
new_case scan_gap_picture "$d1024" en_US.UTF-8
own_medium
python3 "$repo/tests/stress/hostile_picture.py" scan-gap "$case_medium/Lumar/Clk11.jpg" 3000
launch
if wait_window; then
    grow_window 120
    for _ in 1 2; do move 50 430; move 300 100; done
    move 592 329
    shot "$dir/hover.png" 512 312 160 34
    check "a scan bomb behind a stray byte as the exit button's art: the window still answers at once" \
        same_picture "$dir/hover.png" "$work/download_lit.png"
    check "a scan bomb behind a stray byte: refused like a missing picture at each visit" \
        test "$(grep -cx 'launcher: failed: cannot load the picture \\Lumar\\Clk11.jpg' "$dir/out.log")" = 2
else
    fail "a scan bomb behind a stray byte: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

# --- 9. No temporary folder ---------------------------------------------------------

# A TEMP and TMP longer than 260 characters: GetTempPathA answers 0. A
# relative one (".", "Temp") or one from the current drive's root ("\Temp")
# would be made full against the current folder, the medium's root: it
# counts as none. There is then no marker path at all: a HWGVer.ini in the
# current folder (the medium's root) neither silences the launcher nor is
# written; a tick says in one line that the choice cannot be saved.
long_temp='C:\'$(printf 'a-temporary-folder-with-a-long-name\\%.0s' $(seq 8))
for temp_case in "too_long|$long_temp" "dot|." "relative|Temp" "root_relative|\Temp"; do
    name=${temp_case%%|*}
    value=${temp_case#*|}
    new_case "no_temp_folder_$name" "$d1024" en_US.UTF-8
    own_medium
    mkdir -p "$case_medium/Temp"
    for variable in TEMP TMP; do
        in_case wine reg add 'HKCU\Environment' /v "$variable" /t REG_SZ /d "$value" /f >/dev/null 2>&1
    done
    WINEPREFIX=$prefix wineserver -w
    printf 'planted\r\n' >"$case_medium/HWGVer.ini"
    launch
    if wait_window; then
        pass "temporary folder $name: a HWGVer.ini in the current folder does not silence the window"
        click 17 342
        sleep 0.5
        check "temporary folder $name: the tick says in one line that it cannot save" \
            test "$(grep -c "^launcher: failed: cannot save the don't-show choice" "$dir/out.log")" = 1
        check "temporary folder $name: nothing is written on the medium" \
            test "$(cat "$case_medium/HWGVer.ini")" = $'planted\r' -a ! -e "$case_medium/Temp/HWGVer.ini"
    else
        fail "temporary folder $name: the window is shown" "$(tail -n 3 "$dir/out.log")"
    fi
    end_case
done

# A temporary folder of 244 characters: the marker's path (255) fits in
# MAX_PATH, and so does the name it is first written under.
new_case long_temp_folder "$d1024" en_US.UTF-8
deep_temp='C:\'
while ((${#deep_temp} < 244 - 10)); do deep_temp+='deep-folder\'; done
deep_temp+=$(printf '%*s' $((244 - ${#deep_temp})) '' | tr ' ' 'x')
deep_unix=$prefix/drive_c/$(echo "${deep_temp:3}" | tr '\\' '/')
mkdir -p "$deep_unix"
for variable in TEMP TMP; do
    in_case wine reg add 'HKCU\Environment' /v "$variable" /t REG_SZ /d "$deep_temp" /f >/dev/null 2>&1
done
WINEPREFIX=$prefix wineserver -w
launch
if wait_window; then
    click 17 342
    sleep 0.5
    check "a temporary folder of ${#deep_temp} characters: the tick writes the marker there" \
        test "$(cat "$deep_unix/HWGVer.ini" 2>/dev/null)" = $'HWG2009\r'
    check "a temporary folder of ${#deep_temp} characters: nothing else is left there" \
        test "$(ls -A "$deep_unix")" = HWGVer.ini
    no_reports_ok=1
    no_reports || no_reports_ok=0
    check "a temporary folder of ${#deep_temp} characters: no line" test "$no_reports_ok" = 1
else
    fail "a temporary folder of ${#deep_temp} characters: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

echo "wine-e2e: $passed passed, $failed failed"
((failed == 0))
