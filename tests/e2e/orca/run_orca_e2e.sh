#!/usr/bin/env bash
# A real screen reader (Debian's Orca) with the launcher: what it says when
# the window appears, on Tab, Space, its own commands ("where am I", the
# title, learn mode) and when the user comes back from another window.
#
# Usage: run_orca_e2e.sh PATH_TO_LAUNCHER [CASE...]
#
# Everything runs in a private session: an Xvfb display with openbox, a
# session bus with accessibility turned on, Orca with its own home and
# settings, speech-dispatcher with espeak-ng sending its sound to ALSA's null
# device. Orca's debug log, written line by line, holds every phrase it
# speaks ("SPEECH OUTPUT: '...'"): that is what the rows are judged by.
#
# Every row is first checked on a small GTK 3 window with the same kinds of
# controls (gtk_reference.py), so that a failure there points at the setup and
# a failure only on the launcher points at the launcher.
#
# The rows are steps of one session, so the session is one case of the
# harness (tests/harness/harness.sh) and each row a named check in it: it
# prints "ok: row" or "not ok: row: why", the case "PASS session" or "FAIL
# session: why", and the run ends with "orca-e2e: N passed, N failed, N skipped".
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
# shellcheck source=../../harness/harness.sh
source "$here/../../harness/harness.sh"
[[ $# -ge 1 && -x $1 ]] || { echo "usage: $0 PATH_TO_LAUNCHER [CASE...]" >&2; exit 2; }
LAUNCHER=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
CAPTION="Halvex Web Guard 2009"
REFERENCE="GTK Reference"

for tool in Xvfb xdpyinfo xdotool openbox dbus-daemon dbus-send /usr/bin/orca /usr/bin/python3; do
    command -v "$tool" >/dev/null ||
        { echo "orca-e2e: $tool is missing (tools/install_deps.sh test installs it)" >&2; exit 2; }
done
compgen -G '/usr/lib*/speech-dispatcher-modules/sd_espeak-ng' >/dev/null ||
    compgen -G '/usr/lib/*/speech-dispatcher-modules/sd_espeak-ng' >/dev/null ||
    { echo "orca-e2e: speech-dispatcher-espeak-ng is missing" >&2; exit 2; }
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null ||
    { echo "orca-e2e: python3-gi and gir1.2-gtk-3.0 are missing" >&2; exit 2; }

h_begin orca-e2e "${@:2}"

pass() { h_check "$1" true; }
row_failed() { h_not_ok "$1: $2"; }

# --- The session -------------------------------------------------------------------

# start_session: the X server, openbox, the bus with accessibility on, and
# Orca, all of them carrying the case's marker.
start_session() {
    WORK=$CASE_DIR
    mkdir -p "$WORK"/{home,run,tmp,medium} "$WORK/home/.config/speech-dispatcher"
    chmod 700 "$WORK/run"
    cp -R "$repo/art/medium/." "$WORK/medium/"
    # Without a sound device speech-dispatcher stalls after a few phrases.
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$WORK/home/.asoundrc"
    cp -R /etc/speech-dispatcher/modules /etc/speech-dispatcher/clients "$WORK/home/.config/speech-dispatcher/"
    {
        cat /etc/speech-dispatcher/speechd.conf
        echo 'AudioOutputMethod "alsa"'
        echo 'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"'
        echo 'DefaultModule espeak-ng'
    } >"$WORK/home/.config/speech-dispatcher/speechd.conf"

    h_xvfb 1024x768 || fail "no Xvfb could be started"

    SESSION=(env -i PATH=/usr/bin:/bin HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
        XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
        XDG_CACHE_HOME="$WORK/home/.cache" TMPDIR="$WORK/tmp" DISPLAY="$DISPLAY"
        GSETTINGS_BACKEND=memory LANG=C.UTF-8 "HARNESS_CASE=$CASE_DIR")
    "${SESSION[@]}" openbox >"$WORK/openbox.log" 2>&1 &
    h_session_bus "${SESSION[@]:2}" || fail "dbus-daemon did not start"
    SESSION+=(DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS")
    # What the desktop's accessibility switch does; starts the bus launcher.
    "${SESSION[@]}" dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
        >/dev/null || fail "accessibility cannot be turned on"

    LOG=$WORK/orca.log
    "${SESSION[@]}" /usr/bin/python3 "$here/orca_line_buffered.py" "$LOG" --disable braille >"$WORK/orca.out" 2>&1 &
    disown  # ended by the harness with the case, quietly
}

# spoken: the phrases Orca spoke after line FROM of its log, one a line.
spoken() {
    tail -n +"$(($1 + 1))" "$LOG" 2>/dev/null | grep -a 'SPEECH OUTPUT: ' |
        sed -E "s/^.*SPEECH OUTPUT: '//; s/' ?\[?\{'established.*$//"
}
log_lines() { wc -l <"$LOG" 2>/dev/null || echo 0; }

# said_in_order FROM PHRASE...: every PHRASE is part of a phrase spoken after
# line FROM, in this order; "=PHRASE" must be the whole phrase.
said_in_order() {
    local from=$1
    shift
    spoken "$from" | awk -v phrases="$(printf '%s\037' "$@")" '
        BEGIN { n = split(phrases, p, "\037") - 1; i = 1 }
        i <= n {
            whole = substr(p[i], 1, 1) == "="
            if ((whole && $0 == substr(p[i], 2)) || (!whole && index($0, p[i]))) i++
        }
        END { exit !(i > n) }'
}

# expect SECONDS FROM PHRASE...: waits until said_in_order holds.
expect() {
    local seconds=$1 from=$2 i
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        said_in_order "$from" "$@" && return 0
        sleep 0.1
    done
    return 1
}

heard() { spoken "$1" | tr '\n' '|' | cut -c1-300; }

# orca_started: Orca's registry is up and it said so.
orca_started() {
    local i
    for ((i = 0; i < 300; i++)); do
        grep -qa 'ORCA: Starting registry' "$LOG" 2>/dev/null && break
        sleep 0.1
    done
    expect 1 0 "Screen reader on." || fail "Orca did not start: $(tail -n 5 "$WORK/orca.out")"
    # Orca's main loop has just started; its listeners settle first.
    sleep 1
}

# --- The two programs ----------------------------------------------------------------

window_of() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
wait_window() {  # wait_window TITLE: sets WINDOW
    local i
    for ((i = 0; i < 100; i++)); do
        WINDOW=$(window_of "$1")
        [[ -n $WINDOW ]] && return 0
        sleep 0.1
    done
    return 1
}
key() { xdotool key --clearmodifiers "$@"; }

start_program() {  # start_program NAME: sets PROGRAM_PID
    if [[ $1 == "$REFERENCE" ]]; then
        "${SESSION[@]}" /usr/bin/python3 "$here/gtk_reference.py" >"$WORK/reference.log" 2>&1 &
    else
        (cd "$WORK/medium" && exec "${SESSION[@]}" "$LAUNCHER") >"$WORK/launcher.log" 2>&1 &
    fi
    PROGRAM_PID=$!
}

# appears NAME: starts it; Orca names the window, then the focused box. In
# about one run in five a GTK window's first announcement reaches Orca before
# Orca knows the application; the start is then tried once more, and for the
# reference, which only shows that the setup works, twice more.
appears() {
    local name=$1 try tries=2 from
    [[ $name == "$REFERENCE" ]] && tries=3
    for ((try = 1; try <= tries; try++)); do
        from=$(log_lines)
        start_program "$name"
        WINDOW_SHOWN=
        if ! wait_window "$name"; then
            row_failed "$name: the window appears" "no window; $(tail -n 3 "$WORK"/*.log | tr '\n' ' ')"
            return 1
        fi
        WINDOW_SHOWN=$WINDOW
        if expect 8 "$from" "$name frame." "Don't Show This ! check box not checked."; then
            pass "$name: the window appears: \"$name frame.\", \"Don't Show This ! check box not checked.\""
            return 0
        fi
        ((try == tries)) && break
        echo "orca-e2e: $name: first announcement missed, starting it again ($(heard "$from"))"
        kill -KILL "$PROGRAM_PID" 2>/dev/null
        wait "$PROGRAM_PID" 2>/dev/null
        sleep 1
    done
    row_failed "$name: the window appears" "heard: $(heard "$from")"
    return 1
}

# row NAME WHAT KEYS PHRASE...: presses the keys (separated by spaces, one
# after the other) and expects the phrases in order.
row() {
    local name=$1 what=$2 keys=$3 from k first=1
    shift 3
    sleep 0.8
    from=$(log_lines)
    for k in $keys; do
        # Apart enough that Orca does not take two presses for a double press
        # (KP_Enter, then Insert+KP_Enter, would ask for the status bar).
        ((first)) || sleep 0.8
        first=0
        key "$k"
    done
    if expect 6 "$from" "$@"; then pass "$name: $what"; else row_failed "$name: $what" "heard: $(heard "$from")"; fi
}

keyboard_rows() {
    local name=$1
    row "$name" "Tab: key echo and \"Download push button\"" Tab "tab" "Download push button."
    row "$name" "Shift+Tab: back on the box" shift+Tab "Don't Show This ! check box not checked."
    row "$name" "Space: key echo and \"checked\"" space "space" "=checked"
    row "$name" "KP_Enter: where am I speaks the box" KP_Enter "Don't Show This ! check box checked."
    row "$name" "Insert+KP_Enter: the title" Insert+KP_Enter "=$name"
    row "$name" "Insert+H: learn mode" Insert+h "Entering learn mode."
    row "$name" "Escape leaves learn mode" Escape "Exiting learn mode."
    sleep 0.5
    if [[ -n $(window_of "$name") ]] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
        pass "$name: the window stays open after learn mode's Escape"
    else
        row_failed "$name: the window stays open after learn mode's Escape" "it closed"
    fi
}

# The whole session: the reference's rows, the launcher's, then the two
# windows in turn.
case_session() {
    start_session
    orca_started
    # The keyboard rows run whenever the window is there, announced or not.
    WINDOW_SHOWN=
    appears "$REFERENCE"
    REFERENCE_WINDOW=$WINDOW_SHOWN REFERENCE_PID=${PROGRAM_PID:-} WINDOW_SHOWN=
    [[ -n $REFERENCE_WINDOW ]] && keyboard_rows "$REFERENCE"
    appears "$CAPTION"
    LAUNCHER_WINDOW=$WINDOW_SHOWN LAUNCHER_PID=${PROGRAM_PID:-}
    [[ -n $LAUNCHER_WINDOW ]] && keyboard_rows "$CAPTION"

    # Another window, then back: each time Orca names the window and the control
    # that has the focus in it.
    if [[ -n ${REFERENCE_WINDOW:-} && -n ${LAUNCHER_WINDOW:-} ]]; then
        for name in "$REFERENCE" "$CAPTION"; do
            [[ $name == "$REFERENCE" ]] && target=$REFERENCE_WINDOW || target=$LAUNCHER_WINDOW
            from=$(log_lines)
            xdotool windowactivate "$target" 2>/dev/null
            if expect 6 "$from" "$name frame." "Don't Show This ! check box checked."; then
                pass "$name: back from another window: the title and the focused box"
            else
                row_failed "$name: back from another window: the title and the focused box" "heard: $(heard "$from")"
            fi
        done
        # Flat review from the window's first line to its last: the picture is
        # read by its name (the launcher's poster covers the whole window, the
        # reference's picture is its last line). KP_Subtract leaves it.
        for name in "$REFERENCE" "$CAPTION"; do
            [[ $name == "$REFERENCE" ]] && target=$REFERENCE_WINDOW || target=$LAUNCHER_WINDOW
            xdotool windowactivate "$target" 2>/dev/null
            sleep 1.5
            row "$name" "flat review reaches the picture" "Insert+KP_Home Insert+KP_Prior" "=$name"
            row "$name" "KP_Subtract leaves flat review" KP_Subtract "Leaving flat review."
        done
        # Escape outside learn mode is the launcher's again: it closes.
        was_open=$(kill -0 "$LAUNCHER_PID" 2>/dev/null && echo yes)
        key Escape
        for ((i = 0; i < 50; i++)); do kill -0 "$LAUNCHER_PID" 2>/dev/null || break; sleep 0.1; done
        if [[ -z $was_open ]]; then
            row_failed "$CAPTION: Escape outside learn mode closes the window" "it had closed before"
        elif kill -0 "$LAUNCHER_PID" 2>/dev/null; then
            row_failed "$CAPTION: Escape outside learn mode closes the window" "it is still open"
        else
            pass "$CAPTION: Escape outside learn mode closes the window"
        fi
    fi
    return 0
}

h_case session case_session

h_finish
