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
    ln -sfn "$medium" "$prefix/dosdevices/m:"
    cat >"$dir/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >> '$dir/pages.log'
EOF
    chmod +x "$dir/bin/xdg-open"
    : >"$dir/pages.log"
    temp_dir=$prefix/$temp_rel
}

in_case() {  # in_case COMMAND...: runs a command in the case's prefix and locale
    env WINEPREFIX="$prefix" DISPLAY="$disp" LC_ALL="$loc" PATH="$dir/bin:$PATH" "$@"
}

# Starts the launcher from the medium's root (the unix folder of M:\, so the
# current drive is M:); sets pid.
launch() {
    (cd "$medium" && exec env WINEPREFIX="$prefix" DISPLAY="$disp" LC_ALL="$loc" \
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
    grep -E '^[0-9]+ [A-Z0-9]|VALUE "|FILEVERSION|Has [0-9]+ elements' >"$work/resources.txt"
has() { grep -qE "$1" "$work/resources.txt"; }
# Icon group 1 (the lowest, the one the shell shows) holds the program's
# four images; group 2 the window's two.
icon_groups=$(grep -A1 -E '^[12] 14 ' "$work/resources.txt" | grep -oE 'Has [0-9]+' | tr '\n' ' ')
check "the file's own icon is icon group 1 with 4 images, the window's group 2 with 2" \
    test "$icon_groups" = "Has 4 Has 2 "
check "the hand pointer is embedded" has '^101 12 '
for id in 201 202 203 204; do check "picture $id is embedded" has "^$id RCDATA"; done
check "version information names the product" has '"ProductName", "Halvex Web Guard 2009"'
check "version information describes the file" \
    has '"FileDescription", "Halvex Web Guard 2009 Launcher"'
check "version 1.0.0.0" has 'FILEVERSION 1, ?0, ?0, ?0'
check "a manifest is embedded" has '^1 24 '
check "launcher.exe is at the root of the medium with autorun.inf opening it" \
    grep -qx $'open=launcher.exe\r' "$medium/autorun.inf"

start_display d1024 1024x768
start_display d800 800x600
start_display d640 640x480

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

    # Hover: the Download art (client 512,312, 160x34) lights up and goes back.
    move 300 100
    shot "$dir/normal.png" 512 312 160 34
    move 592 329
    shot "$dir/hover.png" 512 312 160 34
    move 300 100
    shot "$dir/after.png" 512 312 160 34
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
# 800x600: Top 915, Left 1215 twips; 640x480: Top 0, Left 0.
screen_case zh_tw_800 "$d800" zh_TW.UTF-8 800x600 81 61 /tw/Halvex2009.asp
screen_case zh_cn_640 "$d640" zh_CN.UTF-8 640x480 0 0 /cn/Halvex2009.asp

# --- 3b. A denser display: 144 DPI ----------------------------------------------

# The program is DPI unaware and keeps its 96 DPI grid: the client area stays
# 740x357 and the poster reaches its bottom right corner (no background
# colour, no clipping), where Wine does not scale the window itself.
new_case dpi144 "$d1024" en_US.UTF-8
in_case wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
in_case wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w
launch
if wait_window; then
    check "144 DPI: client area 740x357" test "$WIDTH x $HEIGHT" = "740 x 357"
    shot "$dir/corner.png" 736 353 4 4
    check "144 DPI: the poster reaches the client area's bottom right corner" \
        near "$(pixel "$dir/corner.png" 3 3)" "$(pixel "$repo/art/form/background.jpg" 739 356)" 16
else
    fail "144 DPI: the window is shown" "$(tail -n 3 "$dir/out.log")"
fi
end_case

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

echo "wine-e2e: $passed passed, $failed failed"
((failed == 0))
