#!/usr/bin/env bash
# End-to-end tests of the Linux launcher: the real program on a real X server
# (Xvfb, no window manager), driven with xdotool and looked at with
# ImageMagick's import and compare.
#
# Usage: run_linux_e2e.sh PATH_TO_LAUNCHER [CASE...]
# With no CASE every case of the table at the end runs; CTest runs each as a
# test of its own (e2e.linux.CASE).
#
# Every launcher runs where the system's SDL2, SDL2_image, libjpeg, libpng
# and giflib are hidden (without_system_libraries.sh, a mount namespace), as
# on a desktop that has none of them; the case system_libraries_hidden shows
# that they really cannot be loaded there.
#
# Each case (tests/harness/harness.sh) gets its own Xvfb of the size its row
# names, its own HOME, TMPDIR and XDG_RUNTIME_DIR (mode 700), a copy of the
# medium folder to start from, and a stand-in xdg-open first on PATH that
# appends its arguments (tab-separated, one line per call) to a file. With no
# window manager the X window is the client area itself, so window positions
# are client positions.
#
# Prints "PASS name", "FAIL name: why" or "SKIP name: why" per case and ends
# with "linux-e2e: N passed, N failed, N skipped"; the exit status is 1 when
# any case failed. KEEP_E2E_SCRATCH=1 keeps the scratch folders for a look.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

[[ $# -ge 1 && -x $1 ]] || { echo "usage: $0 PATH_TO_LAUNCHER [CASE...]" >&2; exit 2; }
LAUNCHER=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
MEDIUM_SOURCE=$repo/art/medium

for tool in Xvfb xdpyinfo xdotool /usr/bin/import /usr/bin/compare /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "linux-e2e: $tool is missing (xvfb, x11-utils, xdotool, imagemagick)" >&2; exit 2; }
done
[[ -d $MEDIUM_SOURCE/Lumar ]] || { echo "linux-e2e: no medium folder at $MEDIUM_SOURCE" >&2; exit 2; }

h_begin linux-e2e "${@:2}"

# The system's copies of the libraries the launcher links in, hidden from it.
HIDDEN_LIST=$H_ROOT/hidden-libraries
bash "$here/without_system_libraries.sh" --list >"$HIDDEN_LIST"
LAUNCH_WRAPPER=(/bin/bash "$here/without_system_libraries.sh" "$HIDDEN_LIST")

# --- Checks shared by the cases ---------------------------------------------------

# expect_window: the launcher just started shows its window and still runs.
expect_window() {
    wait_window || fail "no window within 5 s; stderr: $(head -c 300 "$LAST_ERR")"
    alive "$LAST_PID" || fail "the launcher ended after showing its window"
}

# expect_not_shown WHAT [WINDOWS]: the launcher just started ends with status
# 0 within 2 s, and its stderr is one "not shown" line that mentions WHAT;
# WINDOWS (default 0) of the launcher's windows are visible afterwards.
expect_not_shown() {
    exit_status_within "$LAST_PID" 2 || fail "still running after 2 s"
    [[ $EXIT_STATUS == 0 ]] || fail "exit status $EXIT_STATUS"
    local lines
    lines=$(wc -l <"$LAST_ERR")
    [[ $lines == 1 ]] || fail "stderr has $lines lines: $(head -c 300 "$LAST_ERR")"
    grep -q '^launcher: not shown: ' "$LAST_ERR" || fail "stderr is not a \"not shown\" line: $(cat "$LAST_ERR")"
    grep -qF -- "$1" "$LAST_ERR" || fail "the \"not shown\" line does not mention '$1': $(cat "$LAST_ERR")"
    (($(visible_windows) == ${2:-0})) || fail "$(visible_windows) windows are visible, expected ${2:-0}"
}

# expect_opened LINE...: the opener was called exactly with these lines so far.
expect_opened() {
    poll 3 has_lines "$OPENED" $# || fail "the opener recorded $(line_count "$OPENED") of $# calls"
    local want got
    want=$(printf '%s\n' "$@")
    got=$(cat "$OPENED")
    [[ $got == "$want" ]] || fail "the opener recorded '$(tr '\t' '|' <<<"$got")', expected '$(tr '\t' '|' <<<"$want")'"
}

# The Download button (client 512..671 x 312..345), a point inside it, and
# the check box.
readonly DL_X=512 DL_Y=312 DL_W=160 DL_H=34
readonly DL_CX=590 DL_CY=328
readonly BOX_X=17 BOX_Y=342

# --- The window's place for each screen class ---------------------------------

case_window_place() {  # EXPECTED_X EXPECTED_Y [EXPECTED_SIZE [NAME=VALUE...]]
    local want_size=${3:-740x357}
    launch "${@:4}"
    expect_window
    [[ $WIN_X,$WIN_Y == "$1,$2" ]] || fail "client area at ($WIN_X,$WIN_Y), expected ($1,$2)"
    [[ ${WIN_W}x$WIN_H == ${3:-740x357} ]] || fail "size ${WIN_W}x$WIN_H, expected ${3:-740x357}"
    local name
    name=$(xdotool getwindowname "$WIN")
    [[ $name == "$CAPTION" ]] || fail "caption '$name'"
    # The class names the product for task bars and window rules.
    xprop -id "$WIN" WM_CLASS | grep -q '"halvex-web-guard-2009-launcher"' ||
        fail "window class: $(xprop -id "$WIN" WM_CLASS)"
    (($(visible_windows) == 1)) || fail "$(visible_windows) windows are visible"
}

# --- High-density screens -----------------------------------------------------------

# At 200 % (Xft.dpi 192, or GDK_SCALE=2) the window is twice as large, at the
# described place in real pixels, and shows the 2x art: the poster matches the
# 2x picture and not the 1x one enlarged.
case_hidpi() {  # xft | gdk
    if [[ $1 == xft ]]; then
        command -v xrdb >/dev/null || skip "xrdb is missing (x11-xserver-utils)"
        printf 'Xft.dpi:\t192\n' | xrdb -display "$DISPLAY" -merge || fail "xrdb could not set Xft.dpi"
        launch
    else
        xrdb -display "$DISPLAY" -remove 2>/dev/null
        launch GDK_SCALE=2
    fi
    expect_window
    [[ $WIN_X,$WIN_Y == 386,290 ]] || fail "client area at ($WIN_X,$WIN_Y), expected (386,290)"
    [[ ${WIN_W}x$WIN_H == 1480x714 ]] || fail "size ${WIN_W}x$WIN_H, expected 1480x714"
    local d=$CASE_DIR
    # A part of the poster no control covers: the title and the picture.
    shot "$d/poster.png" 40 40 800 400
    /usr/bin/convert "$repo/art/form/background_2x.jpg" -crop 800x400+40+40 +repage "$d/sharp.png"
    /usr/bin/convert "$repo/art/form/background.jpg" -filter point -resize 200% -crop 800x400+40+40 +repage "$d/enlarged.png"
    local near_sharp near_enlarged
    near_sharp=$(/usr/bin/compare -metric AE -fuzz 6% "$d/poster.png" "$d/sharp.png" null: 2>&1 | awk '{ printf "%d", $1 }')
    near_enlarged=$(/usr/bin/compare -metric AE -fuzz 6% "$d/poster.png" "$d/enlarged.png" null: 2>&1 | awk '{ printf "%d", $1 }')
    ((near_sharp < 800 * 400 / 100)) || fail "$near_sharp pixels differ from the 2x poster"
    ((near_enlarged > near_sharp * 4 + 1000)) ||
        fail "the poster is as close to the enlarged 1x art ($near_enlarged) as to the 2x art ($near_sharp)"
    # Hit tests stay in twips: the Download button is at twice its 1x place.
    click_at $((DL_CX * 2)) $((DL_CY * 2))
    expect_opened "$SITE/Halvex2009.asp"
    [[ $1 == xft ]] && xrdb -display "$DISPLAY" -remove
    return 0
}

# --- Nothing but glibc ------------------------------------------------------------

# Where the launchers run, each library family the launcher links in cannot
# be loaded; outside, the same loads work (or the check could not fail).
case_system_libraries_hidden() {
    local probe='import ctypes, sys
for name in sys.argv[1:]:
    try:
        ctypes.CDLL(name)
        print(name)
    except OSError:
        pass'
    local names=(libSDL2-2.0.so.0 libSDL2_image-2.0.so.0 libjpeg.so.62 libpng16.so.16 libgif.so.7) loaded
    loaded=$(/usr/bin/python3 -c "$probe" "${names[@]}")
    [[ $(wc -w <<<"$loaded") == "${#names[@]}" ]] ||
        skip "not every library is installed here to hide: only $(echo $loaded)"
    loaded=$("${LAUNCH_WRAPPER[@]}" /usr/bin/python3 -c "$probe" "${names[@]}") ||
        fail "the mount namespace could not be made (root is needed)"
    [[ -z $loaded ]] || fail "loadable where the launcher runs: $(echo $loaded)"
}

# The whole window as composed: the poster, with the Download button's GIF
# over it where its transparent corners let the poster through. The box's
# square is left out (drawn by the program, not art).
case_full_poster() {
    launch
    expect_window
    local d=$CASE_DIR
    /usr/bin/convert "$repo/art/form/background.jpg" "$repo/art/form/download_normal.gif" \
        -geometry +$DL_X+$DL_Y -composite -fill black -draw 'rectangle 0,330 40,357' "$d/want.png"
    full() {
        shot "$d/got_raw.png" 0 0 740 357 &&
            /usr/bin/convert "$d/got_raw.png" -fill black -draw 'rectangle 0,330 40,357' "$d/got.png" &&
            same_as "$d/want.png" "$d/got.png"
    }
    poll 3 full || fail "$(differing "$d/want.png" "$d/got.png") pixels differ from the poster with the Download button"
}

# --- A marker silences the launcher before it touches the display --------------

case_marker_present() {  # KIND: file | folder | long-tmpdir
    local tmp=$CASE_DIR/tmp
    if [[ $1 == long-tmpdir ]]; then
        # Longer than 64 characters: the whole path must still be used.
        tmp=$CASE_DIR/tmp/a-temporary-folder-with-a-name-long-enough-to-pass-sixty-four-characters
        mkdir -p "$tmp"
    fi
    case $1 in
        folder) mkdir "$tmp/HWGVer.ini" ;;
        *) printf 'HWG2009\r\n' >"$tmp/HWGVer.ini" ;;
    esac
    launch TMPDIR="$tmp"
    expect_not_shown "$tmp/HWGVer.ini"
    ! connected_to_display "$LAST_PID" || fail "it connected to the X server"
}

# The check above can see a connection: a start without a marker makes one.
case_connection_is_seen() {
    launch
    expect_window
    connected_to_display "$LAST_PID" || fail "no connection from pid $LAST_PID in the X server's log"
}

# With no X server to reach, the launcher says so and ends.
case_no_display() {
    local dpy=:987
    ! display_is_up "$dpy" || skip "an X server answers on $dpy"
    launch DISPLAY="$dpy"
    exit_status_within "$LAST_PID" 5 ||
        fail "still running 5 s after start with DISPLAY=$dpy unreachable (stderr: '$(head -c 300 "$LAST_ERR")')"
    grep -q '^launcher: failed: cannot open the display' "$LAST_ERR" ||
        fail "no \"cannot open the display\" line: $(head -c 300 "$LAST_ERR")"
}

# --- One copy at a time ---------------------------------------------------------

case_second_copy() {
    launch
    local first=$LAST_PID
    expect_window
    launch
    expect_not_shown "another copy" 1
    ! connected_to_display "$LAST_PID" || fail "the second copy connected to the X server"
    alive "$first" || fail "the first copy ended"
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    poll 3 test "$(visible_windows)" -eq 0 || fail "the killed copy's window stays"
    launch
    expect_window
}

# --- Hover highlight --------------------------------------------------------------

case_hover() {
    launch
    expect_window
    local d=$CASE_DIR
    shot "$d/normal.png" $DL_X $DL_Y $DL_W $DL_H
    point $DL_CX $DL_CY
    # The highlight may take a frame to arrive: wait for a substantial change.
    lit() { shot "$d/lit.png" $DL_X $DL_Y $DL_W $DL_H && (($(differing "$d/normal.png" "$d/lit.png") > DL_W * DL_H / 3)); }
    poll 3 lit || fail "over the button only $(differing "$d/normal.png" "$d/lit.png") of $((DL_W * DL_H)) pixels changed"
    # Back over the background (the poster above the button).
    point 400 200
    back() { shot "$d/back.png" $DL_X $DL_Y $DL_W $DL_H && same_as "$d/normal.png" "$d/back.png"; }
    poll 3 back || fail "over the background $(differing "$d/normal.png" "$d/back.png") pixels differ from the first shot"
    # Over the hidden holders' place left of the button: background too.
    point $DL_CX $DL_CY
    poll 3 lit || fail "the highlight did not come back on a second entry"
    point 250 328
    poll 3 back || fail "over the hidden art holders' place the highlight stays ($(differing "$d/normal.png" "$d/back.png") pixels)"
}

# --- The product page per locale, the logo's hot spot --------------------------

case_product_page() {  # EXPECTED_ADDRESS NAME=VALUE...
    local want=$1
    shift
    launch "$@"
    expect_window
    click_at $DL_CX $DL_CY
    expect_opened "$want"
}

case_right_click_opens_nothing() {
    launch LC_ALL=en_US.UTF-8
    expect_window
    click_at $DL_CX $DL_CY 3
    click_at $DL_CX $DL_CY 2
    # A left click after them: its page is the only line once it has arrived.
    click_at $DL_CX $DL_CY 1
    expect_opened "$SITE/Halvex2009.asp"
}

case_opener_missing() {
    launch PATH="$CASE_DIR/nobin" LC_ALL=en_US.UTF-8
    expect_window
    click_at $DL_CX $DL_CY
    poll 3 grep -q '^launcher: failed: ' "$LAST_ERR" || fail "no failure line when xdg-open is missing"
    grep -qF "$SITE/Halvex2009.asp" "$LAST_ERR" || fail "the failure line does not name the command: $(cat "$LAST_ERR")"
    alive "$LAST_PID" || fail "the launcher ended"
    (($(visible_windows) == 1)) || fail "the window went away"
}

case_no_zombies() {
    launch LC_ALL=en_US.UTF-8
    expect_window
    click_at $DL_CX $DL_CY
    expect_opened "$SITE/Halvex2009.asp"
    click_at $DL_CX $DL_CY
    expect_opened "$SITE/Halvex2009.asp" "$SITE/Halvex2009.asp"
    local zombies
    zombies=$(ps --ppid "$LAST_PID" -o stat= | grep -c '^Z')
    [[ $zombies == 0 ]] || fail "$zombies child processes left unreaped"
}

# Clicks at client (X,Y); EXPECTED is the home page or "none". For "none", a
# click on the Download button follows, and its line must be the only one.
case_logo() {  # X Y EXPECTED
    launch LC_ALL=en_US.UTF-8
    expect_window
    click_at "$1" "$2"
    if [[ $3 == none ]]; then
        click_at $DL_CX $DL_CY
        expect_opened "$SITE/Halvex2009.asp"
    else
        expect_opened "$3"
    fi
}

# --- The don't-show box -------------------------------------------------------------

marker_is_written() {
    local m=$CASE_DIR/tmp/HWGVer.ini
    poll 3 test -f "$m" || fail "$1: no marker"
    local mode
    cmp -s "$m" <(printf 'HWG2009\r\n') || fail "$1: marker holds '$(od -An -c "$m" | tr -s ' ')'"
    mode=$(stat -c %a "$m")
    [[ $mode == 600 ]] || fail "$1: marker mode $mode"
}

case_tick_untick() {
    launch
    expect_window
    local d=$CASE_DIR m=$CASE_DIR/tmp/HWGVer.ini
    shot "$d/box0.png" 8 333 20 20
    click_at $BOX_X $BOX_Y
    marker_is_written "first tick"
    shot "$d/box1.png" 8 333 20 20
    (($(differing "$d/box0.png" "$d/box1.png") > 0)) || fail "the box looks the same ticked"
    click_at $BOX_X $BOX_Y
    poll 3 test ! -e "$m" || fail "untick left the marker"
    unticked() { shot "$d/box2.png" 8 333 20 20 && same_as "$d/box0.png" "$d/box2.png"; }
    poll 3 unticked || fail "the unticked box differs from the first shot"
    click_at $BOX_X $BOX_Y
    marker_is_written "second tick"
    kill -KILL "$LAST_PID"
    wait "$LAST_PID" 2>/dev/null
    launch
    expect_not_shown "$m"
}

case_words_do_not_tick() {
    launch LC_ALL=en_US.UTF-8
    expect_window
    click_at 60 $BOX_Y
    # Events are handled in order: once the page of a later click is recorded,
    # the click on the words has been handled.
    click_at $DL_CX $DL_CY
    expect_opened "$SITE/Halvex2009.asp"
    [[ ! -e $CASE_DIR/tmp/HWGVer.ini ]] || fail "a click on the words wrote the marker"
}

case_planted_link() {
    launch
    expect_window
    local victim=$CASE_DIR/home/victim
    printf 'keep\n' >"$victim"
    ln -s "$victim" "$CASE_DIR/tmp/HWGVer.ini"
    click_at $BOX_X $BOX_Y
    poll 3 grep -q '^launcher: failed: cannot write the marker' "$LAST_ERR" ||
        fail "no failure line for a marker path taken by a link: $(cat "$LAST_ERR")"
    [[ $(cat "$victim") == keep ]] || fail "the link's target was written"
    [[ -L $CASE_DIR/tmp/HWGVer.ini ]] || fail "the link was replaced"
    alive "$LAST_PID" || fail "the launcher ended"
}

# --- The space bar --------------------------------------------------------------------

case_space_bar() {
    launch
    expect_window
    timeout 5 xdotool windowfocus --sync "$WIN" 2>/dev/null ||
        skip "the window cannot be given the keyboard focus without a window manager"
    [[ $(xdotool getwindowfocus) == "$WIN" ]] || skip "the focus is elsewhere"
    xdotool key space
    marker_is_written "space"
    xdotool key space
    poll 3 test ! -e "$CASE_DIR/tmp/HWGVer.ini" || fail "a second space left the marker"
}

# --- The keyboard ------------------------------------------------------------------------

# Gives the window the keyboard focus, or skips the case.
focus_window() {
    timeout 5 xdotool windowfocus --sync "$WIN" 2>/dev/null ||
        skip "the window cannot be given the keyboard focus without a window manager"
    [[ $(xdotool getwindowfocus) == "$WIN" ]] || skip "the focus is elsewhere"
}

# Tab reaches Download (a dotted rectangle one pixel outside it), Enter sinks
# it while held and opens the page on release; Shift+Tab twice goes back
# through the box to the logo (Tab order box, Download, logo) and Space
# presses it; Escape ends the program.
case_keyboard() {
    launch LC_ALL=en_US.UTF-8
    expect_window
    focus_window
    local d=$CASE_DIR
    # The row just above the button: the poster until the focus rectangle comes.
    shot "$d/edge0.png" $((DL_X - 1)) $((DL_Y - 1)) $((DL_W + 2)) 1
    xdotool key Tab
    ringed() { shot "$d/edge1.png" $((DL_X - 1)) $((DL_Y - 1)) $((DL_W + 2)) 1 &&
               (($(differing "$d/edge0.png" "$d/edge1.png") > DL_W / 3)); }
    poll 3 ringed || fail "no focus rectangle around Download after Tab"
    shot "$d/up.png" $DL_X $DL_Y $DL_W $DL_H
    crop "$d/up.png" 20 4 120 26 "$d/up_in.png"
    xdotool keydown Return
    sunk() {
        shot "$d/down.png" $DL_X $DL_Y $DL_W $DL_H &&
            crop "$d/down.png" 21 5 120 26 "$d/down_in.png" && same_as "$d/up_in.png" "$d/down_in.png"
    }
    poll 3 sunk || { xdotool keyup Return; fail "with Enter held the button is not one pixel right and down"; }
    [[ $(line_count "$OPENED") == 0 ]] || { xdotool keyup Return; fail "the page opened before Enter was released"; }
    xdotool keyup Return
    expect_opened "$SITE/Halvex2009.asp"
    xdotool key shift+Tab shift+Tab
    xdotool key space
    expect_opened "$SITE/Halvex2009.asp" "$SITE"
    [[ ! -e $d/tmp/HWGVer.ini ]] || fail "a key on the logo wrote the marker"
    xdotool key Escape
    exit_status_within "$LAST_PID" 5 || fail "Escape did not end the program"
    [[ $EXIT_STATUS == 0 ]] || fail "exit status $EXIT_STATUS after Escape"
}

# A pointer-only session never shows a focus rectangle.
case_no_focus_rectangle_for_the_pointer() {
    launch
    expect_window
    local d=$CASE_DIR
    shot "$d/box0.png" 8 333 20 20
    click_at $BOX_X $BOX_Y
    marker_is_written "click"
    click_at $BOX_X $BOX_Y
    poll 3 test ! -e "$d/tmp/HWGVer.ini" || fail "untick left the marker"
    unticked() { shot "$d/box1.png" 8 333 20 20 && same_as "$d/box0.png" "$d/box1.png"; }
    poll 3 unticked || fail "after clicks the box's surroundings changed ($(differing "$d/box0.png" "$d/box1.png") pixels)"
}

# --- The installed-suite gate -----------------------------------------------------

write_registry() {  # FILE CONTENT: 2009 | 2009+2008 | binary | broken
    mkdir -p "$(dirname "$1")"
    local halvex oem
    halvex=$(cat <<'EOF'
[Software\\Halvex\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1700000000
#time=1da1c2b3a4f5e60
"PRODUCTNAME"="Halvex Web Guard"
"PRODUCTVERSION"="16.0.1"
EOF
    )
    oem=$(cat <<'EOF'
[Software\\Orvanta\\HWGOEM] 1700000000
#time=1da1c2b3a4f5e60
"version"="15.0"
EOF
    )
    local header=$'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n'
    case $2 in
        2009) printf '%s\n%s\n' "$header" "$halvex" >"$1" ;;
        2009+2008) printf '%s\n%s\n\n%s\n' "$header" "$halvex" "$oem" >"$1" ;;
        binary)
            # Every byte value, NUL included, over and over.
            local i all=''
            for ((i = 0; i < 256; i++)); do all+=$(printf '\\0%03o' "$i"); done
            for ((i = 0; i < 64; i++)); do printf '%b' "$all"; done >"$1"
            ;;
        broken)
            # A header, then a key line without its bracket, a value with an
            # open quotation mark and a line of 200000 characters.
            {
                printf '%s\n' "$header"
                printf '[Software\\\\Halvex\\\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054} 1700000000\n'
                printf '"PRODUCTNAME"="Halvex Web Guard\n"PRODUCTVERSION"=hex(\n'
                head -c 200000 /dev/zero | tr '\0' '\\'
                printf '\n[Software\\\\Orvanta\\\\HWGOEM]\n"version"=dword:\n'
            } >"$1"
            ;;
    esac
}

case_gate() {  # CONTENT WHERE EXPECTED: WHERE is prefix | home | none; EXPECTED shown | hidden
    local file launch_env
    case $2 in
        prefix) file=$CASE_DIR/prefix/system.reg; launch_env=(WINEPREFIX="$CASE_DIR/prefix") ;;
        home) file=$CASE_DIR/home/.wine/system.reg; launch_env=() ;;
        none) file=; launch_env=(WINEPREFIX="$CASE_DIR/prefix") ;;
    esac
    [[ -n $file ]] && write_registry "$file" "$1"
    launch "${launch_env[@]}"
    if [[ $3 == hidden ]]; then
        expect_not_shown 2009
        # The registry alone decides: the display is never opened.
        ! connected_to_display "$LAST_PID" || fail "a start the registry silenced connected to the X server"
    else
        expect_window
        sleep 0.3
        alive "$LAST_PID" || fail "the launcher ended while its window was up"
        ! grep -q '^launcher: not shown' "$LAST_ERR" || fail "stderr: $(cat "$LAST_ERR")"
    fi
}

# --- Press feedback ---------------------------------------------------------------------

case_press() {
    launch LC_ALL=en_US.UTF-8
    expect_window
    local d=$CASE_DIR
    shot "$d/normal.png" $DL_X $DL_Y $DL_W $DL_H
    point $DL_CX $DL_CY
    lit() { shot "$d/up.png" $DL_X $DL_Y $DL_W $DL_H && (($(differing "$d/normal.png" "$d/up.png") > DL_W * DL_H / 3)); }
    poll 3 lit || fail "no highlight before the press"
    # The inner part of the button, where its art is opaque, before the press
    # and one pixel right and down of it: must differ, or the check is blind.
    crop "$d/up.png" 20 4 120 26 "$d/up_in.png"
    crop "$d/up.png" 21 5 120 26 "$d/up_in_shifted.png"
    ! same_as "$d/up_in.png" "$d/up_in_shifted.png" || fail "the button's art does not show a one-pixel shift"
    xdotool mousedown 1
    sunk() {
        shot "$d/down.png" $DL_X $DL_Y $DL_W $DL_H &&
            crop "$d/down.png" 21 5 120 26 "$d/down_in.png" && same_as "$d/up_in.png" "$d/down_in.png"
    }
    poll 3 sunk || { xdotool mouseup 1; fail "held down, the button is not one pixel right and down ($(differing "$d/up_in.png" "$d/down_in.png") pixels differ)"; }
    xdotool mouseup 1
    raised() { shot "$d/after.png" $DL_X $DL_Y $DL_W $DL_H && same_as "$d/up.png" "$d/after.png"; }
    poll 3 raised || fail "after the release the button is not back ($(differing "$d/up.png" "$d/after.png") pixels differ)"
    expect_opened "$SITE/Halvex2009.asp"

    # Pressed on the button, released over the background: the page opens and
    # the button comes back; the highlight goes with the next move.
    xdotool mousedown 1
    poll 3 sunk || { xdotool mouseup 1; fail "the second press did not sink the button"; }
    point 400 200
    xdotool mouseup 1
    expect_opened "$SITE/Halvex2009.asp" "$SITE/Halvex2009.asp"
    point 401 200
    back() { shot "$d/back.png" $DL_X $DL_Y $DL_W $DL_H && same_as "$d/normal.png" "$d/back.png"; }
    poll 3 back || fail "after a release outside the button is not back as it was ($(differing "$d/normal.png" "$d/back.png") pixels differ)"

    # A right press neither sinks the button nor opens anything.
    point $DL_CX $DL_CY
    poll 3 lit || fail "no highlight before the right press"
    xdotool mousedown 3
    sleep 0.3
    shot "$d/right.png" $DL_X $DL_Y $DL_W $DL_H
    xdotool mouseup 3
    same_as "$d/up.png" "$d/right.png" || fail "a right press moved the button ($(differing "$d/up.png" "$d/right.png") pixels differ)"
}

# --- A window made taller or wider ------------------------------------------------

readonly BACK_COLOUR=192,64,0
# The exit button: client 0..108 x 409..464, below the described client area.
readonly EXIT_X=0 EXIT_Y=409 EXIT_W=109 EXIT_H=56

# A resize tool (or a tiling window manager) gives the window another size:
# the back colour fills whatever the poster does not reach, the exit button
# shows where it lies in the client area and takes a click on its very first
# pixel (the press offset moves it from under the pointer), which ends the
# program.
case_resized() {  # WIDTH HEIGHT
    launch
    expect_window
    local d=$CASE_DIR w=$1 h=$2
    xdotool windowsize "$WIN" "$w" "$h"
    resized() { wait_window && [[ ${WIN_W}x$WIN_H == "${w}x$h" ]]; }
    poll 3 resized || fail "the window is ${WIN_W}x$WIN_H after asking for ${w}x$h"
    # A strip right of the poster, below it, and the far corner.
    local probes=("$((w - 1)) $((h - 1))")
    ((w > 740)) && probes+=("740 10" "$((w - 1)) 200")
    ((h > 357)) && probes+=("200 357" "600 $((h - 1))" "109 $((EXIT_Y + 20))")
    back() {
        local p
        for p in "${probes[@]}"; do
            # shellcheck disable=SC2086  # two numbers
            [[ $(colour_at $p) == "$BACK_COLOUR" ]] || return 1
        done
    }
    poll 3 back || {
        local p report=''
        for p in "${probes[@]}"; do report+=" ($p) $(colour_at $p)"; done
        fail "not the back colour $BACK_COLOUR where the poster does not reach:$report"
    }
    ((h > EXIT_Y)) || return 0
    local rows=$((h - EXIT_Y < EXIT_H ? h - EXIT_Y : EXIT_H))
    shot "$d/exit.png" $EXIT_X $EXIT_Y $EXIT_W "$rows"
    /usr/bin/convert "$repo/art/form/exit.jpg" -crop "${EXIT_W}x$rows+0+0" +repage "$d/exit_art.png"
    local off
    off=$(/usr/bin/compare -metric AE -fuzz 6% "$d/exit.png" "$d/exit_art.png" null: 2>&1 | awk '{ printf "%d", $1 }')
    ((off < EXIT_W * rows / 100)) || fail "the exit button is not drawn where it shows ($off of $((EXIT_W * rows)) pixels off)"
    click_at $EXIT_X $EXIT_Y
    exit_status_within "$LAST_PID" 5 || fail "a click on the exit button's first pixel did not end the program"
    [[ $EXIT_STATUS == 0 ]] || fail "exit status $EXIT_STATUS after the exit button"
}

# --- Leaving the window ---------------------------------------------------------------

# Straight from Download to outside the window, with no move over the
# background on the way: the button stays lit. The next move over the
# background clears it (so the events were handled meanwhile).
case_leave_from_button() {
    launch
    expect_window
    local d=$CASE_DIR
    shot "$d/normal.png" $DL_X $DL_Y $DL_W $DL_H
    point 600 342
    lit() { shot "$d/lit.png" $DL_X $DL_Y $DL_W $DL_H && (($(differing "$d/normal.png" "$d/lit.png") > DL_W * DL_H / 3)); }
    poll 3 lit || fail "no highlight over Download"
    point 600 $((357 + 40))
    sleep 0.5
    shot "$d/left.png" $DL_X $DL_Y $DL_W $DL_H
    same_as "$d/lit.png" "$d/left.png" ||
        fail "leaving the window from Download changed $(differing "$d/lit.png" "$d/left.png") of its pixels"
    point 400 200
    back() { shot "$d/back.png" $DL_X $DL_Y $DL_W $DL_H && same_as "$d/normal.png" "$d/back.png"; }
    poll 3 back || fail "a move over the background after coming back did not clear the highlight"
}

# --- What the window shows is what it hits -----------------------------------------------

# At 200 % (GDK_SCALE=2), in a window tall enough for the exit button: the
# box's first drawn column (21) ticks it and the column left of it does not;
# the exit button's first drawn row (817) closes the window, and the row just
# below its art (929), which shows the back colour, does not.
case_drawn_is_hit_2x() {
    launch GDK_SCALE=2 LC_ALL=en_US.UTF-8
    expect_window
    xdotool windowsize "$WIN" 1480 1000
    resized() { wait_window && [[ ${WIN_W}x$WIN_H == 1480x1000 ]]; }
    poll 3 resized || fail "the window is ${WIN_W}x$WIN_H after asking for 1480x1000"
    local box_border=64,64,64 dl_x=$((DL_CX * 2)) dl_y=$((DL_CY * 2))
    drawn() { [[ $(colour_at 21 686) == "$box_border" && $(colour_at 20 686) != "$box_border" &&
                 $(colour_at 50 816) == "$BACK_COLOUR" && $(colour_at 50 817) != "$BACK_COLOUR" &&
                 $(colour_at 50 929) == "$BACK_COLOUR" ]]; }
    poll 3 drawn || fail "not drawn as expected: (21,686) $(colour_at 21 686), (20,686) $(colour_at 20 686)," \
        "(50,816) $(colour_at 50 816), (50,817) $(colour_at 50 817), (50,929) $(colour_at 50 929)"
    click_at 20 686
    # Events are handled in order: once the page of a later click is recorded,
    # the click before it has been handled.
    click_at $dl_x $dl_y
    expect_opened "$SITE/Halvex2009.asp"
    [[ ! -e $CASE_DIR/tmp/HWGVer.ini ]] || fail "a click left of the box's drawn pixels ticked it"
    click_at 21 686
    marker_is_written "a click on the box's first drawn column"
    click_at 50 929
    ! exit_status_within "$LAST_PID" 1 || fail "a click on the back colour below the exit button closed the window"
    click_at 50 817
    exit_status_within "$LAST_PID" 5 || fail "a click on the exit button's first drawn row did not close the window"
}

# Shrunk to 740x300 the box is out of view; restored, it still has the focus
# (the user's choice), so Space ticks it and opens no page.
case_focus_kept_out_of_view() {
    launch LC_ALL=en_US.UTF-8
    expect_window
    focus_window
    local size
    for size in "740 300" "740 357"; do
        # shellcheck disable=SC2086  # two numbers
        xdotool windowsize "$WIN" $size
        resized() { wait_window && [[ "$WIN_W $WIN_H" == "$size" ]]; }
        poll 3 resized || fail "the window is ${WIN_W}x$WIN_H after asking for $size"
    done
    focus_window
    xdotool key space
    marker_is_written "space after the shrink and restore"
    [[ $(line_count "$OPENED") == 0 ]] || fail "space opened a page: $(cat "$OPENED")"
}

# Pressed at (50, 430) on the exit button of a taller window, released on its
# sunk art's new right column (109): a click, which closes the window.
case_release_on_sunk_exit() {
    launch
    expect_window
    xdotool windowsize "$WIN" 740 500
    resized() { wait_window && [[ ${WIN_W}x$WIN_H == 740x500 ]]; }
    poll 3 resized || fail "the window is ${WIN_W}x$WIN_H after asking for 740x500"
    point 50 430
    xdotool mousedown 1
    sleep 0.3
    point 109 430
    sleep 0.3
    xdotool mouseup 1
    exit_status_within "$LAST_PID" 5 || fail "a release on the sunk exit button's right column did not close the window"
}

# Pressed on the box or the exit button, then the window moves 250 pixels
# right under the still pointer (no window manager: xdotool moves it), then
# released: the release is where the pointer is in the moved window, off the
# control, so nothing is clicked.
case_release_after_window_moved() {  # box | exit
    launch LC_ALL=en_US.UTF-8
    expect_window
    local x=$BOX_X y=$BOX_Y
    if [[ $1 == exit ]]; then
        xdotool windowsize "$WIN" 740 500
        resized() { wait_window && [[ ${WIN_W}x$WIN_H == 740x500 ]]; }
        poll 3 resized || fail "the window is ${WIN_W}x$WIN_H after asking for 740x500"
        x=50 y=430
    fi
    point "$x" "$y"
    xdotool mousedown 1
    sleep 0.3
    local from=$WIN_X
    xdotool windowmove "$WIN" $((WIN_X + 250)) "$WIN_Y"
    moved() { wait_window && ((WIN_X == from + 250)); }
    poll 3 moved || { xdotool mouseup 1; fail "the window did not move (at $WIN_X, from $from)"; }
    sleep 0.3
    xdotool mouseup 1
    ! exit_status_within "$LAST_PID" 1 || fail "the release after the move closed the window"
    # Events are handled in order: once the page of a later click is recorded,
    # the release has been handled.
    click_at $DL_CX $DL_CY
    expect_opened "$SITE/Halvex2009.asp"
    [[ ! -e $CASE_DIR/tmp/HWGVer.ini ]] || fail "the release after the move ticked the box"
}

# --- The title bar's boxes --------------------------------------------------------------

# Under a window manager: a close box, no minimise and no maximise box. The
# window asks with _MOTIF_WM_HINTS (move and close; border, title and menu).
# xfwm4 honours all of it. openbox honours what it lets hints change: its
# minimise stays whatever the hints say (by its design), so only maximise
# and resize are checked there.
case_title_bar_boxes() {  # WINDOW_MANAGER
    command -v "$1" >/dev/null || skip "$1 is not installed"
    command -v xprop >/dev/null || skip "xprop is missing (x11-utils)"
    local wm_pid bus=unix:path=$CASE_DIR/no-bus wm=(openbox --sm-disable)
    if [[ $1 == xfwm4 ]]; then
        # xfwm4 reads its settings from xfconfd over a session bus: the case's
        # own, which ends with the case together with the xfconfd it started.
        command -v dbus-daemon >/dev/null || skip "dbus-daemon is missing"
        bus=unix:path=$CASE_DIR/bus
        dbus-daemon --session --nofork --address="$bus" >/dev/null 2>&1 &
        BUS_PID=$!
        trap 'kill $(pgrep -P "$BUS_PID") 2>/dev/null; end_case_processes' EXIT
        LAUNCHED+=("$BUS_PID")
        poll 3 test -S "$CASE_DIR/bus" || fail "the case's bus did not start"
        wm=(xfwm4 --compositor=off --sm-client-disable)
    fi
    # openbox gets a bus that does not answer, so that none is started for it
    # on the case's display.
    DBUS_SESSION_BUS_ADDRESS=$bus "${wm[@]}" >"$CASE_DIR/wm.log" 2>&1 &
    wm_pid=$!
    LAUNCHED+=("$wm_pid")
    wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll 5 wm_up || fail "$1 did not start: $(head -c 300 "$CASE_DIR/wm.log")"
    launch
    expect_window
    local hints actions
    hints=$(xprop -id "$WIN" _MOTIF_WM_HINTS)
    [[ $hints == *'= 0x3, 0x24, 0x1a, 0x0, 0x0' ]] || fail "hints: $hints"
    allowed() { actions=$(xprop -id "$WIN" _NET_WM_ALLOWED_ACTIONS) && [[ $actions == *_NET_WM_ACTION_CLOSE* ]]; }
    poll 3 allowed || fail "no allowed actions with a close: $actions"
    local unwanted=(MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE) action
    [[ $1 == openbox ]] || unwanted+=(MINIMIZE)
    for action in "${unwanted[@]}"; do
        [[ $actions != *"_NET_WM_ACTION_$action"* ]] || fail "$1 allows $action: $actions"
    done
    [[ $actions == *_NET_WM_ACTION_MOVE* ]] || fail "$1 does not allow moving: $actions"
}

# --- The table of cases ------------------------------------------------------------------------

h_case window_place_1024x768 on_screen 1024x768 case_window_place 193 145
# The described places, except where they would cut the window off: it moves
# left or up just enough to fit (the 800x600 place (81, 61) would put its
# right edge at 821).
h_case window_place_800x600 on_screen 800x600 case_window_place 60 61
h_case window_place_640x480 on_screen 640x480 case_window_place 0 0
h_case window_place_1280x1024 on_screen 1280x1024 case_window_place 193 145
h_case window_place_800x480 on_screen 800x480 case_window_place 60 123

h_case hidpi_xft_dpi_192 on_screen 2048x1536 case_hidpi xft
h_case hidpi_gdk_scale_2 on_screen 2048x1536 case_hidpi gdk

h_case system_libraries_hidden on_screen 1024x768 case_system_libraries_hidden
h_case full_poster on_screen 1024x768 case_full_poster

h_case marker_file_silences on_screen 1024x768 case_marker_present file
h_case marker_folder_silences on_screen 1024x768 case_marker_present folder
h_case marker_in_long_tmpdir_silences on_screen 1024x768 case_marker_present long-tmpdir
h_case start_connection_is_seen on_screen 1024x768 case_connection_is_seen
h_case no_display_reported on_screen 1024x768 case_no_display

h_case second_copy_and_killed_copy on_screen 1024x768 case_second_copy

h_case hover_highlight on_screen 1024x768 case_hover

h_case page_ja_JP on_screen 1024x768 case_product_page "$SITE/jp/Halvex2009.asp" LC_ALL=ja_JP.UTF-8
h_case page_zh_TW on_screen 1024x768 case_product_page "$SITE/tw/Halvex2009.asp" LC_ALL=zh_TW.UTF-8
h_case page_zh_CN on_screen 1024x768 case_product_page "$SITE/cn/Halvex2009.asp" LC_ALL=zh_CN.UTF-8
h_case page_en_US on_screen 1024x768 case_product_page "$SITE/Halvex2009.asp" LC_ALL=en_US.UTF-8
h_case page_zh_HK on_screen 1024x768 case_product_page "$SITE/Halvex2009.asp" LC_ALL=zh_HK.UTF-8
h_case page_LANG_ja_JP on_screen 1024x768 case_product_page "$SITE/jp/Halvex2009.asp" LANG=ja_JP.UTF-8
h_case page_LC_ALL_over_LANG on_screen 1024x768 case_product_page "$SITE/cn/Halvex2009.asp" LC_ALL=zh_CN.UTF-8 LANG=ja_JP.UTF-8
h_case page_right_and_middle_click_open_nothing on_screen 1024x768 case_right_click_opens_nothing
h_case page_opener_missing on_screen 1024x768 case_opener_missing
h_case page_openers_reaped on_screen 1024x768 case_no_zombies

h_case logo_centre on_screen 1024x768 case_logo 640 48 "$SITE"
h_case logo_top_left on_screen 1024x768 case_logo 608 24 "$SITE"
h_case logo_bottom_right on_screen 1024x768 case_logo 680 72 "$SITE"
h_case logo_left_of_it on_screen 1024x768 case_logo 607 48 none
h_case logo_below_it on_screen 1024x768 case_logo 640 73 none

h_case box_tick_untick_tick on_screen 1024x768 case_tick_untick
h_case box_words_do_not_tick on_screen 1024x768 case_words_do_not_tick
h_case box_planted_link on_screen 1024x768 case_planted_link
h_case box_space_bar on_screen 1024x768 case_space_bar
h_case keyboard_tab_enter_space_escape on_screen 1024x768 case_keyboard
h_case keyboard_no_focus_rectangle_for_the_pointer on_screen 1024x768 case_no_focus_rectangle_for_the_pointer

h_case gate_2009_only on_screen 1024x768 case_gate 2009 prefix hidden
h_case gate_2009_only_in_home_wine on_screen 1024x768 case_gate 2009 home hidden
h_case gate_2009_and_2008 on_screen 1024x768 case_gate 2009+2008 prefix shown
h_case gate_no_registry on_screen 1024x768 case_gate - none shown
h_case gate_binary_registry on_screen 1024x768 case_gate binary prefix shown
h_case gate_broken_registry on_screen 1024x768 case_gate broken prefix shown

h_case press_feedback on_screen 1024x768 case_press

h_case resized_taller on_screen 1024x768 case_resized 740 500
h_case resized_wider on_screen 1024x768 case_resized 820 357
h_case resized_cutting_the_exit_button on_screen 1024x768 case_resized 800 430
h_case leave_from_download on_screen 1024x768 case_leave_from_button
h_case drawn_is_hit_at_2x on_screen 2048x1536 case_drawn_is_hit_2x
h_case focus_kept_out_of_view on_screen 1024x768 case_focus_kept_out_of_view
h_case release_on_sunk_exit_button on_screen 1024x768 case_release_on_sunk_exit
h_case release_after_window_moved_box on_screen 1024x768 case_release_after_window_moved box
h_case release_after_window_moved_exit on_screen 1024x768 case_release_after_window_moved exit
# Screens of their own: the window manager stays with its server.
h_case title_bar_boxes_openbox on_screen 1152x864 case_title_bar_boxes openbox
h_case title_bar_boxes_xfwm4 on_screen 1280x800 case_title_bar_boxes xfwm4

h_finish
