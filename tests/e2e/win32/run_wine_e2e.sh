#!/usr/bin/env bash
# End-to-end tests of the 32-bit Windows launcher under Wine and Xvfb.
#
# Usage: run_wine_e2e.sh BUILD_DIR TEMPLATE_DIR [CASE...]
#   BUILD_DIR     the top build folder: win32/launcher.exe and the medium
#                 (medium/, tools/medium/make_medium.sh), both read only
#   TEMPLATE_DIR  the template prefix and helper programs (make_wine_template.sh)
# With no CASE every case of the table at the end runs; CTest runs each as a
# test of its own (e2e.wine.CASE), after the fixtures that build the program,
# lay out the medium and make the template.
#
# Each case (tests/harness/harness.sh) gets an X server of its own of the
# size it needs, its own copy of the template prefix with drive M: on the
# medium, and starts the launcher from that drive's root, as a user would
# (wine_lib.sh). A case that changes the medium changes a copy of its own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
# shellcheck source=../../harness/harness.sh
source "$here/../../harness/harness.sh"
# shellcheck source=wine_lib.sh
source "$here/wine_lib.sh"

wine_table_begin wine-e2e "$@"
exe=$build/win32/launcher.exe

poster_ref=$repo/docs/launcher-window-wine.png

# --- Shared by the cases ----------------------------------------------------------

# start [SCREEN] [LOCALE]: the case's display, prefix and medium (wine_lib.sh).
start() {
    [[ -f $WINE_MEDIUM/launcher.exe ]] || fail "no medium at $WINE_MEDIUM (the fixture build.medium lays it out)"
    wine_case "${1:-1024x768}" "${2:-en_US.UTF-8}" || fail "$WINE_CASE_WHY"
}
# shown [WHAT]: the launcher just started shows its window.
shown() { wait_window || fail "${1:-the window} is not shown: $(last_lines)"; }

# The Download button lit under the pointer, as drawn over the poster: the
# highlight's art over the unlit window, whose transparent corners keep
# what lies beneath (the same shape as the normal art's).
download_lit() {
    [[ -f $dir/download_lit.png ]] ||
        convert "$poster_ref" -crop 160x34+512+312 +repage "$repo/art/form/download_highlight.gif" \
            -composite "$dir/download_lit.png"
    echo "$dir/download_lit.png"
}
# answers WHAT: the pointer on Download lights it up as in a sound window.
answers() {
    move 300 100
    move 592 329
    shot "$dir/hover.png" 512 312 160 34
    h_check "$1: the window still answers (Download lights up)" same_picture "$dir/hover.png" "$(download_lit)"
}

plant_marker() { printf 'HWG2009\r\n' >"$temp_dir/HWGVer.ini"; }
reg_add() { in_case wine reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1; }
suite_2009() {
    reg_add "$key2009" PRODUCTNAME "Halvex Web Guard"
    reg_add "$key2009" PRODUCTVERSION "${1:-16.0.0.1}"
}
suite_2009_and_2008() { suite_2009 && reg_add "$key2008" version "15.0"; }
suite_2009_version_17() { suite_2009 17.0.0.1; }
is_marker() {  # is_marker FILE: a file (not a link) holding HWG2009 and CR LF
    test -f "$1" -a ! -L "$1" && test "$(od -An -c "$1" | tr -s ' ')" = " H W G 2 0 0 9 \r \n"
}
log_pixels() {  # log_pixels VALUE: Wine's single display density
    in_case wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    in_case wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    settle
}
temp_folder() {  # temp_folder VALUE: the user's TEMP and TMP
    local variable
    for variable in TEMP TMP; do
        in_case wine reg add 'HKCU\Environment' /v "$variable" /t REG_SZ /d "$1" /f >/dev/null 2>&1
    done
    settle
}

# --- The program file -------------------------------------------------------------

# The resource headers and version strings of launcher.exe.
case_program_file() {
    [[ -f $exe ]] || fail "no $exe (the fixture build.win32 builds it)"
    i686-w64-mingw32-windres -J coff -i "$exe" -O rc 2>/dev/null |
        grep -E '^([0-9]+|"[A-Z0-9_]+") [A-Z0-9]|VALUE "|FILEVERSION|Has [0-9]+ elements' >resources.txt
    has() { grep -qE "$1" resources.txt; }
    # Icon group 1 (the lowest, the one the shell shows) holds the program's
    # five images (256, 48, 32, 24, 16); group 2 the window's four (256, 48, 32, 16).
    local icon_groups name suffix
    icon_groups=$(grep -A1 -E '^[12] 14 ' resources.txt | grep -oE 'Has [0-9]+' | tr '\n' ' ')
    h_check "the file's own icon is icon group 1 with 5 images, the window's group 2 with 4" \
        test "$icon_groups" = "Has 5 Has 4 "
    # The window's art by the art catalog's names, at 1x and 2x.
    for name in HAND_CURSOR HAND_CURSOR_2X; do h_check "the pointer $name is embedded" has "^\"$name\" 12 "; done
    for name in BACKGROUND DOWNLOAD_NORMAL DOWNLOAD_HIGHLIGHT EXIT; do
        for suffix in "" _2X; do h_check "picture $name$suffix is embedded" has "^\"$name$suffix\" RCDATA"; done
    done
    h_check "version information names the product" has '"ProductName", "Halvex Web Guard 2009"'
    h_check "version information describes the file" has '"FileDescription", "Halvex Web Guard 2009 Launcher"'
    h_check "version 1.0.0.0" has 'FILEVERSION 1, ?0, ?0, ?0'
    h_check "a manifest is embedded" has '^1 24 '
    h_check "launcher.exe is at the root of the medium with autorun.inf opening it" \
        grep -qx $'open=launcher.exe\r' "$WINE_MEDIUM/autorun.inf"
}

# --- English, 1024 x 768: window, place, poster, hover, press, pages ---------------

case_en_1024() {
    start
    launch
    shown "with no suite installed, the window"
    h_check "1024x768: client area 740x357" test "$WIDTH x $HEIGHT" = "740 x 357"
    h_check "1024x768: window at Left 2895, Top 2175 twips (193,145 px)" \
        test "$X,$Y" = "$((193 + frame_dx)),$((145 + frame_dy))"
    # The whole client area, pixel for pixel the committed screenshot: the
    # reference for the other cases.
    move 300 100
    shot poster.png 0 0 740 357
    h_check "the full poster matches docs/launcher-window-wine.png" same_picture poster.png "$poster_ref"

    # Hover: the Download art (client 512,312, 160x34) lights up and goes back.
    shot normal.png 512 312 160 34
    move 592 329
    shot hover.png 512 312 160 34
    move 300 100
    shot after.png 512 312 160 34
    h_check "hover: the Download button lights up under the pointer" \
        test "$(differing_pixels normal.png hover.png)" -gt 1000
    h_check "hover: the lit button is the highlight's art over the poster, pixel for pixel" \
        same_picture hover.png "$(download_lit)"
    h_check "hover: the Download button goes back to its normal art" \
        test "$(differing_pixels normal.png after.png)" -eq 0
    # The corner outside the button's curved end is transparent: it shows
    # the poster beneath, unchanged by the highlight.
    h_check "GIF transparency: the poster shows at the button's corner" \
        near "$(pixel hover.png 1 1)" "$(pixel "$repo/art/form/background.jpg" 513 313)" 16
    h_check "GIF transparency: the button itself is drawn over the poster" \
        far "$(pixel normal.png 80 17)" "$(pixel "$repo/art/form/background.jpg" 592 329)" 16

    # Press: the button sinks 20 twips (one pixel) while held.
    move 592 329
    DISPLAY=$disp xdotool mousedown 1
    sleep 0.4
    shot pressed.png 513 313 160 34
    DISPLAY=$disp xdotool mouseup 1
    sleep 0.4
    shot released.png 512 312 160 34
    convert pressed.png -crop 120x20+20+7 +repage pressed_inner.png
    convert hover.png -crop 120x20+20+7 +repage hover_inner.png
    h_check "press: the Download button sinks one pixel right and down" \
        test "$(differing_pixels pressed_inner.png hover_inner.png)" -eq 0
    h_check "release: the Download button comes back" test "$(differing_pixels released.png hover.png)" -eq 0
    wait_pages 1 || fail "Download (en_US, 1033) opens no page"
    h_check "Download (en_US, 1033) opens $site/Halvex2009.asp" test "$(page 1)" = "$site/Halvex2009.asp"

    # A right click on the button opens nothing.
    click 592 329 3
    sleep 2
    h_check "a right click on Download opens nothing" test "$(wc -l <pages.log)" -eq 1

    # The logo hot spot opens the home page. Wine's browser bridge adds a
    # slash after a bare host name before the address reaches xdg-open.
    click 640 48
    wait_pages 2 || fail "the logo hot spot opens no page"
    h_check "the logo hot spot opens the home page ($site, slash added by Wine)" test "$(page 2)" = "$site/"
}

# The check box: tick writes the marker, untick deletes it; ticked at closing,
# the next start ends without a window.
case_check_box() {
    start
    launch
    shown
    local marker=$temp_dir/HWGVer.ini
    click 17 342
    h_check "ticking the box writes the marker HWGVer.ini" test -f "$marker"
    h_check "the marker holds HWG2009 and CR LF" is_marker "$marker"
    click 17 342
    h_check "unticking the box deletes the marker" test ! -e "$marker"
    h_check "no report lines from a normal run" no_reports

    # Tick again and close with the system's close command (Alt+F4): the
    # program ends, and the next start ends without a window.
    click 17 342
    DISPLAY=$disp xdotool key --window "$win" alt+F4 2>/dev/null
    wait_exit 15
    h_check "closing the window ends the program" test "$status" = 0
    launch
    wait_exit_without_window
    h_check "after ticking, the next start shows no window and ends" test "$saw_window,$status" = "0,0"
}

# --- Japanese: product page, and a second copy -------------------------------------

case_ja_1024() {
    start 1024x768 ja_JP.UTF-8
    launch
    local first_pid=$pid
    shown
    launch
    wait_exit 15
    h_check "a second copy ends at once" test "$status" = 0
    h_check "a second copy leaves one window" test "$(find_window | wc -l)" -eq 1
    pid=$first_pid
    click 592 329
    wait_pages 1 || fail "Download (ja_JP, 1041) opens no page"
    h_check "Download (ja_JP, 1041) opens $site/jp/Halvex2009.asp" test "$(page 1)" = "$site/jp/Halvex2009.asp"
}

# --- Other screens and locales -----------------------------------------------------

screen_case() {  # SCREEN LOCALE LEFT_PX TOP_PX PAGE_PATH
    local screen=$1 language=${2%%.*}
    start "$screen" "$2"
    launch
    shown
    h_check "$screen: window at Left/Top $3,$4 px" test "$X,$Y" = "$(($3 + frame_dx)),$(($4 + frame_dy))"
    # Where the window reaches past the screen's right edge (nothing
    # corrects the place), Wine may cut its X window near that edge.
    local screen_w=${screen%x*}
    if ((X + 740 <= screen_w)); then
        h_check "$screen: client area 740x357" test "$WIDTH x $HEIGHT" = "740 x 357"
    else
        h_check "$screen: client area 357 high, reaching past the screen's right edge" \
            test "$HEIGHT" = 357 -a $((X + WIDTH)) -ge "$screen_w"
    fi
    click 592 329
    wait_pages 1 || fail "Download ($language) opens no page"
    h_check "Download ($language) opens $site$5" test "$(page 1)" = "$site$5"
}
# 800x600: Top 915, Left 1215 twips, but the frame (746 wide) would reach
# past the work area's right edge: it moves left just enough. 640x480: Top 0,
# Left 0, and it never moves past the work area's left edge.
case_zh_tw_800() { screen_case 800x600 zh_TW.UTF-8 $((800 - 740 - 2 * frame_dx)) 61 /tw/Halvex2009.asp; }
case_zh_cn_640() { screen_case 640x480 zh_CN.UTF-8 0 0 /cn/Halvex2009.asp; }

# --- Denser displays: 144 and 192 DPI ------------------------------------------------

# The program is DPI aware: at 1440/dpi twips a pixel its client area grows
# with the density (1110x536 at 144 dpi, 1480x714 at 192), its place is the
# described one in real pixels (2895, 2175 twips: 290, 218 and 386, 290), and
# it draws the 2x art, scaled to 3/4 at 144 dpi. (LogPixels is Wine's single
# density; Wine has no per-monitor change to test.)
dpi_case() {  # DPI WIDTH HEIGHT LEFT TOP
    start 2048x1536
    log_pixels "$1"
    launch
    shown
    h_check "$1 DPI: client area $2x$3" test "$WIDTH x $HEIGHT" = "$2 x $3"
    # The frame's borders grow with the density; the client area lies
    # right of and below the frame's corner by at most a few of them.
    h_check "$1 DPI: frame's corner at ($4,$5)" test $((X - $4)) -ge 0 -a $((X - $4)) -le 12 \
        -a $((Y - $5)) -ge 0 -a $((Y - $5)) -le 60
    shot corner.png $(($2 - 4)) $(($3 - 4)) 4 4
    h_check "$1 DPI: the poster reaches the client area's bottom right corner" \
        near "$(pixel corner.png 3 3)" "$(pixel "$repo/art/form/background_2x.jpg" 1479 713)" 24
    if [[ $1 == 192 ]]; then
        # 1:1 with the 2x poster: a detail of it, pixel for pixel (within JPEG decoders' noise).
        shot detail.png 60 60 400 200
        /usr/bin/convert "$repo/art/form/background_2x.jpg" -crop 400x200+60+60 +repage detail_2x.png
        local off
        off=$(/usr/bin/compare -metric AE -fuzz 6% detail.png detail_2x.png null: 2>&1 | awk '{ printf "%d", $1 }')
        h_check "192 DPI: the poster is the 2x art ($off of 80000 pixels off)" test "$off" -lt 800
    fi
}
case_dpi144() { dpi_case 144 1110 536 290 218; }
case_dpi192() { dpi_case 192 1480 714 386 290; }

# At 192 DPI a control reacts over exactly the pixels it is drawn on. In a
# window 300 pixels taller (the exit button, rows 817..928, shows): the box's
# first drawn column (21) ticks it and column 20 does not; the row below the
# exit art (929) shows the back colour and does not close the window; the
# art's first row (817) does.
case_dpi192_drawn_is_hit() {
    start 2048x1536
    log_pixels 192
    launch
    shown
    grow_window 300
    eval "$(DISPLAY=$disp xdotool getwindowgeometry --shell "$win")"
    h_check "192 DPI: the grown client area is 1480x1014" test "$WIDTH x $HEIGHT" = "1480 x 1014"
    move 1200 100
    shot edges.png 0 0 1480 1014
    h_check "192 DPI: the box's border is drawn on column 21, not 20" \
        test "$(pixel edges.png 21 686)" = "64 64 64" -a "$(pixel edges.png 20 686)" != "64 64 64"
    h_check "192 DPI: the exit art starts on row 817, the back colour on row 929" \
        test "$(pixel edges.png 50 816)|$(pixel edges.png 50 929)" = "192 64 0|192 64 0" -a \
        "$(pixel edges.png 50 817)" != "192 64 0"
    local marker=$temp_dir/HWGVer.ini
    click 20 686
    h_check "192 DPI: a click left of the box's drawn pixels does not tick it" test ! -e "$marker"
    click 21 686
    h_check "192 DPI: a click on the box's first drawn column ticks it" test -f "$marker"
    shot exit_normal.png 0 817 218 112
    move 50 817
    shot exit_lit.png 0 817 218 112
    h_check "192 DPI: the pointer on the exit art's first row lights it" \
        test "$(differing_pixels exit_normal.png exit_lit.png)" -gt 1000
    click 50 929
    wait_exit 2
    h_check "192 DPI: a click on the back colour below the exit art leaves the window" test "$status" = timeout
    [[ $status == timeout ]] || fail "the window was gone before the click on the exit art's first row"
    click 50 817
    wait_exit 15
    h_check "192 DPI: a click on the exit art's first row closes the window" test "$status" = 0
}

# Densities no screen has, from the registry or from a message another program
# posts. The program holds its density to 48..960 dpi (at 960 its client area
# is ten times the 96-dpi one) and ignores a WM_DPICHANGED without its
# suggested rectangle. Wine scales its own metrics and fonts by LogPixels
# unbounded, which at 65535 leaves little memory: the program then either
# shows its window or ends with status 1 and its one line, never by an
# exception or a crash.
extreme_log_pixels() {  # LOGPIXELS
    start 2048x1536
    log_pixels "$1"
    launch
    wait_window
    alive "$pid" && return 0
    wait_exit 1
    h_check "LogPixels $1: no window, then status 1 with the failed line (got $status)" \
        test "$status" = 1 -a "$(grep -c '^launcher: failed: cannot show the window' out.log)" = 1
}
posted_dpi() {  # "DPI rect|null": a WM_DPICHANGED another program posts
    local post=$1
    start 2048x1536
    launch
    shown
    local before=${WIDTH}x$HEIGHT
    # shellcheck disable=SC2086  # two words
    in_case wine "$(helper dpi_changed.exe)" $post >/dev/null 2>&1
    sleep 2
    win=$(find_window | head -n 1)
    [[ -n $win ]] && eval "$(DISPLAY=$disp xdotool getwindowgeometry --shell "$win")"
    h_check "WM_DPICHANGED $post: the window keeps running" alive "$pid"
    if [[ $post == *null ]]; then
        h_check "WM_DPICHANGED $post: ignored, the client area stays $before (got ${WIDTH}x$HEIGHT)" \
            test "${WIDTH}x$HEIGHT" = "$before"
        answers "WM_DPICHANGED $post"
    else
        h_check "WM_DPICHANGED $post: the window grows at 960 dpi at most (got ${WIDTH}x$HEIGHT)" \
            test "$WIDTH" -gt 740 -a "$WIDTH" -le 7400
    fi
}
case_dpi_extreme_logpixels_65535() { extreme_log_pixels 65535; }
case_dpi_extreme_logpixels_0x7fffffff() { extreme_log_pixels 0x7fffffff; }
case_dpi_extreme_posted_without_rectangle() { posted_dpi "192 null"; }
case_dpi_extreme_posted_9600() { posted_dpi "9600 rect"; }

# --- Start-up decisions ----------------------------------------------------------

no_window_case() {  # DESCRIPTION SETUP
    start
    "$2"
    launch
    wait_exit_without_window
    h_check "$1: no window, the program ends" test "$saw_window,$status" = "0,0"
    h_check "$1: one line says why" test "$(grep -c '^launcher: not shown: ' out.log)" = 1
}
window_case() {  # DESCRIPTION SETUP
    start
    "$2"
    launch
    shown "$1: the window"
}

# --- Each Windows version Wine can pretend to be -------------------------------------

# Wine gives every function to every version, so these runs check the paths
# that depend on the version; the import check proves that the program loads.
version_case() {  # VERSION
    local v=$1
    start
    in_case wine winecfg -v "$v" >/dev/null 2>&1
    launch
    shown "$v: the window"
    move 300 100  # off the buttons the pointer may still be over
    shot poster.png 0 0 740 357
    h_check "$v: the full poster shows" same_picture poster.png "$poster_ref"
    local first_pid=$pid
    launch
    wait_exit 15
    h_check "$v: another copy ends at once, leaving one window" test "$status,$(find_window | wc -l)" = "0,1"
    pid=$first_pid
    end_case
    plant_marker
    launch
    wait_exit_without_window
    h_check "$v: marker present: no window, the program ends" test "$saw_window,$status" = "0,0"
    rm -f "$temp_dir/HWGVer.ini"
    suite_2009
    launch
    wait_exit_without_window
    h_check "$v: 2009 edition installed: no window, the program ends" test "$saw_window,$status" = "0,0"
}

# --- No GDI+ in the system folder ------------------------------------------------------

# As on XP, Vista and 7, where GDI+ lives only under WinSxS.
case_no_gdiplus() {
    start
    rm -f "$prefix/drive_c/windows/system32/gdiplus.dll" "$prefix/drive_c/windows/syswow64/gdiplus.dll"
    launch
    shown "no gdiplus.dll: the window"
    move 300 100
    shot poster.png 0 0 740 357
    h_check "no gdiplus.dll: the full poster shows" same_picture poster.png "$poster_ref"
    move 592 329
    shot hover.png 512 312 160 34
    h_check "no gdiplus.dll: the Download highlight draws" same_picture hover.png "$(download_lit)"
    # The exit button's art from the medium is decoded as the pointer enters
    # and leaves it; the embedded exit art was decoded when the window showed.
    grow_window 120
    move 50 430
    move 300 100
    h_check "no gdiplus.dll: the exit art decodes, embedded and from the medium" no_reports
}

# --- A window made taller and wider ------------------------------------------------------

# 143 pixels taller and 80 wider (a 820x500 client area): the back colour
# wherever the poster does not reach, the exit button (client 0..108 x
# 409..464) drawn where it lies, and a click on its very first pixel (which
# the press offset moves from under the pointer) ends the program.
case_grown() {
    start
    launch
    shown "grown: the window"
    grow_window 143 80
    eval "$(DISPLAY=$disp xdotool getwindowgeometry --shell "$win")"
    h_check "grown: the client area is 820x500" test "$WIDTH x $HEIGHT" = "820 x 500"
    move 300 100
    shot grown.png 0 0 820 500
    back_colour_at() { test "$(pixel grown.png "$1" "$2")" = "192 64 0"; }
    local spot
    for spot in "200 357" "600 499" "109 430" "740 10" "819 499"; do
        # shellcheck disable=SC2086  # two numbers
        h_check "grown: the back colour at ($spot), where the poster does not reach" back_colour_at $spot
    done
    convert grown.png -crop 109x56+0+409 +repage exit.png
    local exit_off
    exit_off=$(compare -metric AE -fuzz 6% exit.png "$repo/art/form/exit.jpg" null: 2>&1 | cut -d' ' -f1)
    h_check "grown: the exit button is drawn below the poster ($exit_off of 6104 pixels off)" \
        test "${exit_off%.*}" -lt 61
    click 0 409
    wait_exit 15
    h_check "grown: a click on the exit button's first pixel ends the program" test "$status" = 0
}

# --- A link planted at the marker's path ------------------------------------------------

# Wine sees a Unix symbolic link in the prefix as a link. Ticking replaces
# the link by the marker and never writes through it.
case_marker_links() {
    start
    launch
    shown "marker links: the window"
    local marker=$temp_dir/HWGVer.ini
    printf 'precious\n' >victim.txt
    ln -sfn "$dir/victim.txt" "$marker"
    click 17 342
    h_check "a link to a file at the marker path: its target is untouched" \
        test "$(cat victim.txt 2>/dev/null)" = precious
    h_check "a link to a file at the marker path: the marker replaces the link" is_marker "$marker"
    click 17 342
    mkdir -p elsewhere
    ln -sfn "$dir/elsewhere/HWGVer.ini" "$marker"
    click 17 342
    h_check "a dangling link at the marker path: nothing is created where it points" \
        test ! -e elsewhere/HWGVer.ini
    h_check "a dangling link at the marker path: the marker replaces the link" is_marker "$marker"
}

# --- Medium pictures that must be refused ---------------------------------------------

refused() { grep -qx "launcher: failed: cannot load the picture \\\\Lumar\\\\$1" out.log; }
refused_count() { grep -cx "launcher: failed: cannot load the picture \\\\Lumar\\\\$1" out.log; }

# The exit button's art with its frame header rewritten: the highlight claims
# 30,000 x 30,000 pixels, the normal art 5,000 x 5,000 (past the 4096 x 4096
# cap, which a system decoder would otherwise decode into 100 MB). Both are
# refused before decoding, like a missing picture.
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
case_huge_pictures() {
    start
    own_medium
    claim_size "$case_medium/Lumar/Clk11.jpg" 30000
    claim_size "$case_medium/Lumar/Btn11.jpg" 5000
    launch
    shown "pictures claiming too many pixels: the window"
    grow_window 120
    move 50 430
    move 300 100
    poll 5 eval 'refused Clk11.jpg && refused Btn11.jpg'
    h_check "30000x30000 picture: refused like a missing one, in one line" refused Clk11.jpg
    h_check "5000x5000 picture (past the pixel cap): refused like a missing one, in one line" refused Btn11.jpg
    answers "pictures refused"
}

# The exit button's art a progressive JPEG of 8,000 scans (each a pass over
# all of its 4096 x 4096 pixels) and a JPEG header in front of an SVG: the
# first is refused by its scan count, the second because text stands where
# a segment must start, both at once, and the window keeps answering.
case_hostile_pictures() {
    start
    own_medium
    python3 "$repo/tests/stress/hostile_picture.py" scans "$case_medium/Lumar/Clk11.jpg" 8000
    python3 "$repo/tests/stress/hostile_picture.py" polyglot "$case_medium/Lumar/Btn11.jpg"
    launch
    shown "hostile pictures: the window"
    grow_window 120
    local _
    for _ in 1 2; do move 50 430; move 300 100; done
    move 592 329
    shot hover.png 512 312 160 34
    h_check "a scan bomb and a polyglot as the exit button's art: the window still answers at once" \
        same_picture hover.png "$(download_lit)"
    h_check "a scan bomb and a polyglot: each refused like a missing picture" refused Clk11.jpg
}

# The exit button's art a progressive JPEG of 3,000 scans behind a zero byte
# between its Huffman tables and its first scan: the system's decoder skips
# the byte and would pass over all 4096 x 4096 pixels 3,000 times (about a
# minute). The header check cannot count the scans past the byte and refuses
# it, at every visit, and the window keeps answering.
case_scan_gap_picture() {
    start
    own_medium
    python3 "$repo/tests/stress/hostile_picture.py" scan-gap "$case_medium/Lumar/Clk11.jpg" 3000
    launch
    shown "a scan bomb behind a stray byte: the window"
    grow_window 120
    local _
    for _ in 1 2; do move 50 430; move 300 100; done
    move 592 329
    shot hover.png 512 312 160 34
    h_check "a scan bomb behind a stray byte as the exit button's art: the window still answers at once" \
        same_picture hover.png "$(download_lit)"
    h_check "a scan bomb behind a stray byte: refused like a missing picture at each visit" \
        test "$(refused_count Clk11.jpg)" = 2
}

# --- No temporary folder -----------------------------------------------------------------

# A TEMP and TMP longer than 260 characters: GetTempPathA answers 0. A
# relative one (".", "Temp") or one from the current drive's root ("\Temp")
# would be made full against the current folder, the medium's root: it
# counts as none. There is then no marker path at all: a HWGVer.ini in the
# current folder (the medium's root) neither silences the launcher nor is
# written; a tick says in one line that the choice cannot be saved.
cannot_save() { test "$(grep -c "^launcher: failed: cannot save the don't-show choice" out.log)" = 1; }
no_temp_folder_case() {  # NAME VALUE
    local name=$1
    start
    own_medium
    mkdir -p "$case_medium/Temp"
    temp_folder "$2"
    printf 'planted\r\n' >"$case_medium/HWGVer.ini"
    launch
    shown "temporary folder $name: a HWGVer.ini in the current folder silenced the window:"
    click 17 342
    poll 5 grep -q "^launcher: failed: cannot save" out.log
    sleep 0.5  # a second line would come now
    h_check "temporary folder $name: the tick says in one line that it cannot save" cannot_save
    h_check "temporary folder $name: nothing is written on the medium" \
        test "$(cat "$case_medium/HWGVer.ini")" = $'planted\r' -a ! -e "$case_medium/Temp/HWGVer.ini"
}
case_no_temp_folder_too_long() {
    no_temp_folder_case too_long 'C:\'"$(printf 'a-temporary-folder-with-a-long-name\\%.0s' $(seq 8))"
}
case_no_temp_folder_dot() { no_temp_folder_case dot .; }
case_no_temp_folder_relative() { no_temp_folder_case relative Temp; }
case_no_temp_folder_root_relative() { no_temp_folder_case root_relative '\Temp'; }

# A temporary folder of 244 characters: the marker's path (255) fits in
# MAX_PATH, and so does the name it is first written under.
case_long_temp_folder() {
    start
    local deep_temp='C:\' deep_unix
    while ((${#deep_temp} < 244 - 10)); do deep_temp+='deep-folder\'; done
    deep_temp+=$(printf '%*s' $((244 - ${#deep_temp})) '' | tr ' ' 'x')
    deep_unix=$prefix/drive_c/$(echo "${deep_temp:3}" | tr '\\' '/')
    mkdir -p "$deep_unix"
    temp_folder "$deep_temp"
    launch
    shown "a temporary folder of ${#deep_temp} characters: the window"
    click 17 342
    poll 5 test -f "$deep_unix/HWGVer.ini"
    sleep 0.5  # whatever else the tick leaves or says comes now
    h_check "a temporary folder of ${#deep_temp} characters: the tick writes the marker there" \
        test "$(cat "$deep_unix/HWGVer.ini" 2>/dev/null)" = $'HWG2009\r'
    h_check "a temporary folder of ${#deep_temp} characters: nothing else is left there" \
        test "$(ls -A "$deep_unix")" = HWGVer.ini
    h_check "a temporary folder of ${#deep_temp} characters: no line" no_reports
}

# --- The cases ---------------------------------------------------------------------------

h_case program_file case_program_file
h_case en_1024 case_en_1024
h_case check_box case_check_box
h_case ja_1024 case_ja_1024
h_case zh_tw_800 case_zh_tw_800
h_case zh_cn_640 case_zh_cn_640
h_case dpi144 case_dpi144
h_case dpi192 case_dpi192
h_case dpi192_drawn_is_hit case_dpi192_drawn_is_hit
h_case dpi_extreme_logpixels_65535 case_dpi_extreme_logpixels_65535
h_case dpi_extreme_logpixels_0x7fffffff case_dpi_extreme_logpixels_0x7fffffff
h_case dpi_extreme_posted_without_rectangle case_dpi_extreme_posted_without_rectangle
h_case dpi_extreme_posted_9600 case_dpi_extreme_posted_9600
h_case marker no_window_case "marker present" plant_marker
h_case suite2009 no_window_case "2009 edition installed" suite_2009
h_case suite2009_2008 window_case "2009 and 2008 editions installed" suite_2009_and_2008
h_case suite2009_v17 window_case "2009 key with version 17.0" suite_2009_version_17
h_case version_win2k version_case win2k
h_case version_winxp version_case winxp
h_case version_vista version_case vista
h_case version_win7 version_case win7
h_case version_win10 version_case win10
h_case no_gdiplus case_no_gdiplus
h_case grown case_grown
h_case marker_links case_marker_links
h_case huge_pictures case_huge_pictures
h_case hostile_pictures case_hostile_pictures
h_case scan_gap_picture case_scan_gap_picture
h_case no_temp_folder_too_long case_no_temp_folder_too_long
h_case no_temp_folder_dot case_no_temp_folder_dot
h_case no_temp_folder_relative case_no_temp_folder_relative
h_case no_temp_folder_root_relative case_no_temp_folder_root_relative
h_case long_temp_folder case_long_temp_folder

h_finish
