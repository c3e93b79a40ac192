#!/usr/bin/env bash
# Robustness of the real Linux program under Xvfb:
#   - twenty copies started at once: one window, nineteen quiet exits, and
#     a new start after the one is killed shows a window again;
#   - a table of bad inputs (registry file, temporary folder, marker, lock,
#     standard error, PATH, art on the medium): no run dies of a signal, a
#     window that should show shows and stays, a start that should stay
#     hidden ends with its reason, no file outside the marker is created,
#     changed or removed, and no process the program started but the opened
#     page outlives it (tests/stress/rows.sh);
#   - Wayland sockets that stay silent, close, send garbage or offer no
#     seat, under every spelling that leads SDL there, an X server or a
#     compositor that falls silent while SDL opens it: one line, status 1,
#     within 5 s; accessibility and session buses that never answer, or that
#     a program started for them (unixexec:, autolaunch:) would serve: the
#     window shows and Escape closes it, and nothing started stays;
#   - system calls refused as a seccomp filter refuses them: memfd_create
#     on Wayland (one line, no crash), getrandom (the tick still writes the
#     marker, or fails in one line with /dev/urandom a FIFO);
#   - under a window manager, closing the window just after it appears, many
#     times: every close ends with status 0.
#
#   tests/stress/run_stress.sh LAUNCHER FAKE_A11Y_BUS REFUSE_SYSCALL PLANTED_LIBRARY [CASE...]
#
# FAKE_A11Y_BUS stands in for the session's accessibility service
# (fake_a11y_bus.cpp), REFUSE_SYSCALL runs a program with a system call
# refused (refuse_syscall.cpp), PLANTED_LIBRARY is a library that leaves a
# file when loaded; "-" for one of them skips the cases that need it.
# With no CASE every case of the table at the end runs; CTest runs each as a
# test of its own (stress.CASE). Each case (tests/harness/harness.sh) gets
# an Xvfb, folders, sockets and buses of its own.
# Needs Xvfb and xdotool, openbox for quick_close and weston for the
# compositors. Cases that need a mounted file system (a read-only or full
# temporary folder, art on a medium, /dev/urandom a FIFO) or another user (a
# planted lock or marker) are skipped unless run as root.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../harness/harness.sh
source "$here/../harness/harness.sh"
# shellcheck source=rows.sh
source "$here/rows.sh"

[[ $# -ge 4 && -x $1 ]] ||
    { echo "usage: $0 LAUNCHER FAKE_A11Y_BUS REFUSE_SYSCALL PLANTED_LIBRARY [CASE...]" >&2; exit 2; }
given() { [[ $1 == - ]] || realpath "$1"; }
launcher=$(realpath "$1")
fake_a11y_bus=$(given "$2")
refuse_syscall=$(given "$3")
planted_library=$(given "$4")
art=$(cd "$here/../../art/medium/Lumar" && pwd)
for tool in Xvfb xdpyinfo xdotool python3; do
    command -v "$tool" >/dev/null || { echo "stress: $tool is missing (xvfb, x11-utils, xdotool, python3)" >&2; exit 2; }
done

h_begin stress "${@:5}"

# row SETUP EXPECT ACTION WHAT [NAME=VALUE...]: the usual case, one row: the
# options given, then SETUP (a function that lays out the row's inputs, "-"
# for none), then the start (EXPECT and ACTION as for run_row, "-" for no
# action), recorded as the check WHAT.
row() {
    local setup=$1 expect=$2 action=$3 what=$4 option
    shift 4
    prepare
    for option in "$@"; do printf -v "${option%%=*}" '%s' "${option#*=}"; done
    [[ $setup == - ]] || "$setup"
    [[ $action == - ]] && action=
    run_row "$what" "$expect" "$action"
}

# --- Twenty copies at once ----------------------------------------------------------

case_twenty() {
    prepare
    local pids=() i p alive=() quiet=0 window windows
    for i in $(seq 20); do
        start "$CASE_DIR/logs/twenty.$i"
        pids+=("$pid")
    done
    # The nineteen end as soon as they find the lock taken; wait up to 15 s.
    poll 15 at_most_one_running "${pids[@]}"
    for i in $(seq 20); do
        p=${pids[$((i - 1))]}
        if alive "$p"; then
            alive+=("$p")
        else
            wait "$p" && grep -qx 'launcher: not shown: another copy is running' "$CASE_DIR/logs/twenty.$i" &&
                quiet=$((quiet + 1))
        fi
    done
    window=
    ((${#alive[@]} == 1)) && window=$(window_of "${alive[0]}")
    windows=$(xdotool search --onlyvisible --name "$CAPTION_RE" 2>/dev/null | wc -l)
    h_check "twenty at once: one window, nineteen quiet exits with the another-copy line (${#alive[@]} running, $windows windows, $quiet quiet exits)" \
        test "${#alive[@]}" = 1 -a -n "$window" -a "$windows" = 1 -a "$quiet" = 19
    for p in "${alive[@]}"; do finish "$p" KILL; done
    start "$CASE_DIR/logs/twenty.after"
    h_check "after SIGKILL of the one, a new start shows its window" eval 'window_of "$pid" >/dev/null'
    finish "$pid"
    # The first window on a display is where a session bus would be auto-launched.
    local stayed
    stayed=$(outlived_by "$case_tag-[0-9]+")
    h_check "nothing the copies started outlives them${stayed:+: $stayed}" test -z "$stayed"
}

at_most_one_running() {
    local p running=0
    for p in "$@"; do alive "$p" && running=$((running + 1)); done
    ((running <= 1))
}

# --- Bad inputs: the registry file ----------------------------------------------------

# A system.reg: the 2009 edition's values after whatever text comes first.
registry() {  # TEXT_BEFORE_THE_2009_VALUES
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n'
    printf '[Software\\\\Halvex\\\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1700000000\n'
    printf '%s' "$1"
    printf '"PRODUCTNAME"="Halvex Web Guard"\n"PRODUCTVERSION"="16.0.0.100"\n'
}
reg=home/.wine/system.reg

registry_2009() { registry "" >"$case_dir/$reg"; }
registry_truncated() { registry "" | head -c -8 >"$case_dir/$reg"; }
registry_random() { head -c 65536 /dev/urandom >"$case_dir/$reg"; }
registry_random_under_the_key() {
    { echo 'WINE REGISTRY Version 2'; echo '[Software\\Halvex\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1'
      head -c 65536 /dev/urandom; } >"$case_dir/$reg"
}
registry_big_values() {
    registry "\"Big\"=\"$(head -c 100000 /dev/zero | tr '\0' 'x')\"
\"BigHex\"=hex:$(head -c 100000 /dev/zero | tr '\0' 'a' | sed 's/aa/aa,/g; s/,$//')
" >"$case_dir/$reg"
}
registry_long_name() {
    registry "\"$(head -c 300 /dev/zero | tr '\0' 'N')\"=\"long\"
" >"$case_dir/$reg"
}
registry_multi_strings() {
    registry '"Multi"=hex(7):61,00,62,00,63,00
"Single"=hex(7):61,00
"Empty"=hex(7):
' >"$case_dir/$reg"
}
registry_fifo() { mkfifo "$case_dir/$reg"; }
registry_device() { ln -s /dev/zero "$case_dir/$reg"; }
registry_sparse() { registry_2009 && truncate -s 2G "$case_dir/$reg"; }
registry_sparse_headless() { truncate -s 2G "$case_dir/$reg"; }
relative_prefix() {
    mkdir -p "$cwd/prefix"
    registry "" >"$cwd/prefix/system.reg"
    row_env="WINEPREFIX=prefix"
}
# SDL's dynamic API would load the library named and run its entry point;
# the library leaves a file in the row's folders when loaded.
sdl_dynamic_api() {
    [[ -n $planted_library ]] || skip "no planted library given"
    row_env="SDL_DYNAMIC_API=$planted_library PLANTED_TRACE=$case_dir/elsewhere/planted-ran"
}

# --- Standard error, the lock, the page opener --------------------------------------

marker_there() { : >"$tmpdir/HWGVer.ini"; }
stderr_broken() { marker_there && broken_stderr; }
stderr_broken_tick() { tmpdir=$case_dir/no/such/folder && broken_stderr; }
stderr_stalled() { marker_there && stalled_stderr; }

case_stderr_closed() {
    row registry_2009 "hidden:the 2009 edition of the suite is installed" - \
        "standard error closed: a silenced start ends with 0" stderr_to=closed
    local lock=$case_dir/run/hwg2009-launcher.lock held
    held=$(head -c 200 "$lock" 2>/dev/null)
    h_check "standard error closed: the lock file stays empty${held:+ (it holds: $held)}" test ! -s "$lock"
}

# Another user holds a lock at the name the program once used in /tmp (the
# one path here outside the case's folders: only this case writes it).
lock_planted_in_tmp() {
    need_root
    local planted
    planted=/tmp/hwg2009-launcher-$(id -u).lock
    rm -f "$planted"
    as_nobody flock "$planted" sleep 60 &
    at_end "kill $!; rm -f '$planted'"
    poll 5 test -e "$planted"
    runtime=
}

lock_planted_in_shared_runtime() {
    need_root
    chmod 1777 "$case_dir/run"
    open_to_others
    as_nobody flock "$case_dir/run/hwg2009-launcher.lock" sleep 60 &
    at_end "kill $!"
    poll 5 test -e "$case_dir/run/hwg2009-launcher.lock"
}

page_opener() { row_path="$CASE_DIR/bin:/usr/bin:/bin"; }
# An xdg-open on the medium, reached through PATH's empty or relative entry.
medium_opener() {  # FOLDER_IN_CWD
    mkdir -p "$cwd/$1"
    # shellcheck disable=SC2016  # expanded by the planted script
    printf '#!/bin/sh\n: >"$OPENER_LOG.medium"\n' >"$cwd/$1/xdg-open"
    chmod 755 "$cwd/$1/xdg-open"
}
opener_empty_path_entry() { medium_opener . && row_path=":$CASE_DIR/bin:/usr/bin:/bin"; }
opener_relative_path_entry() { medium_opener bin && row_path="bin:$CASE_DIR/bin:/usr/bin:/bin"; }

# --- The marker -------------------------------------------------------------------------

tmp_missing() { tmpdir=$case_dir/no/such/folder; }
tmp_read_only() {
    need_mount "a read-only folder"
    mount -t tmpfs -o ro,size=64k tmpfs "$tmpdir"
}
tmp_full() {
    need_mount "a small folder"
    mount -t tmpfs -o size=64k tmpfs "$tmpdir"
    head -c 1M /dev/zero >"$tmpdir/filler" 2>/dev/null
}
marker_of_another_user() {
    need_root
    chmod 1777 "$tmpdir"
    open_to_others
}

# The tick writes the marker in a TMPDIR of 300+ characters, and the marker
# there then silences the next start.
case_tmp_deep() {
    prepare
    while ((${#tmpdir} <= 300)); do tmpdir+=/deeper-and-deeper-folder; done
    mkdir -p "$tmpdir"
    run_row "TMPDIR of ${#tmpdir} characters: the tick writes the marker there" window tick-writes
    marker_may_exist=1
    run_row "TMPDIR of ${#tmpdir} characters: the marker there silences" "hidden:the don't-show marker"
}

# What copies killed between writing and renaming left: the launcher's own
# temporary names a minute old go at the next tick; a fresh one (a copy
# writing now), a folder and other names stay.
case_marker_stale_temporaries() {
    prepare
    local n
    for n in k3v9a0 b7c2d4 f0f0f0 bak; do
        case $n in f0f0f0) mkdir "$tmpdir/HWGVer.ini.$n" ;; *) echo part >"$tmpdir/HWGVer.ini.$n" ;; esac
        [[ $n == b7c2d4 ]] || touch -d '-2 minutes' "$tmpdir/HWGVer.ini.$n"
    done
    may_vanish=$tmpdir/HWGVer.ini.k3v9a0
    run_row "a killed copy's temporary marker name: the next tick removes it" window tick-writes
    h_check "only the stale temporary name of the launcher's own went ($(ls -A "$tmpdir" | tr '\n' ' '))" \
        test ! -e "$tmpdir/HWGVer.ini.k3v9a0" -a -e "$tmpdir/HWGVer.ini.b7c2d4" -a -d "$tmpdir/HWGVer.ini.f0f0f0" \
        -a -e "$tmpdir/HWGVer.ini.bak"
}

marker_folder() { mkdir "$tmpdir/HWGVer.ini"; }
marker_link() {
    echo "someone else's file" >"$case_dir/elsewhere/target"
    ln -s "$case_dir/elsewhere/target" "$tmpdir/HWGVer.ini"
}
marker_dangling_link() { ln -s "$case_dir/elsewhere/nothing" "$tmpdir/HWGVer.ini"; }

# --- Art on the medium ------------------------------------------------------------------

case_medium() {  # missing truncated empty fifo huge polyglot scans scan-gap png-text png-tail
    need_mount "a medium"
    prepare
    mount -t tmpfs -o size=20m tmpfs "$cwd"
    mkdir -p "$cwd/Lumar"
    case $1 in
        truncated) head -c 700 "$art/Clk11.jpg" >"$cwd/Lumar/Clk11.jpg"; head -c 700 "$art/Btn11.jpg" >"$cwd/Lumar/Btn11.jpg" ;;
        empty) : >"$cwd/Lumar/Clk11.jpg"; : >"$cwd/Lumar/Btn11.jpg" ;;
        fifo) mkfifo "$cwd/Lumar/Clk11.jpg" "$cwd/Lumar/Btn11.jpg" ;;
        # A JPEG header of 257 x 257 before an SVG of 12,000 x 12,000; a
        # progressive 4096 x 4096 JPEG of 8,000 scans (seconds per decode).
        polyglot) python3 "$here/hostile_picture.py" polyglot "$cwd/Lumar/Clk11.jpg" ;;
        scans) python3 "$here/hostile_picture.py" scans "$cwd/Lumar/Clk11.jpg" 8000 ;;
        # The same with 1,100 scans behind a zero byte that libjpeg skips; PNGs
        # within the size limits that inflate to gigabytes: text chunks before
        # the picture, or zeros after its rows (about 16 MB each).
        scan-gap) python3 "$here/hostile_picture.py" scan-gap "$cwd/Lumar/Clk11.jpg" 1100 ;;
        png-text | png-tail) python3 "$here/hostile_picture.py" "$1" "$cwd/Lumar/Clk11.jpg" ;;
        huge) huge_frames Clk11 && huge_frames Btn11 ;;
    esac
    case $1 in polyglot | scans | scan-gap | png-text | png-tail) cp "$art/Btn11.jpg" "$cwd/Lumar/" ;; esac
    run_row "art on the medium $1: the exit button's art is read and the window still answers" window exit-art
}

# The real picture with 30,000 x 30,000 pixels written in its frame header.
huge_frames() {  # NAME
    python3 -c 'import sys
data = bytearray(open(sys.argv[1], "rb").read())
i = 2
while data[i + 1] not in (0xC0, 0xC1, 0xC2): i += 2 + int.from_bytes(data[i + 2:i + 4], "big")
data[i + 5:i + 9] = (30000).to_bytes(2, "big") * 2
open(sys.argv[2], "wb").write(data)' "$art/$1.jpg" "$cwd/Lumar/$1.jpg"
}

# --- Servers that misbehave ---------------------------------------------------------------

# serve KIND: a server at $CASE_DIR/sockets/KIND: silent, close, garbage or
# seat-once (hostile_socket.py), or seatless (weston with no seat).
serve() {
    local sockets=$CASE_DIR/sockets
    mkdir -p "$sockets" && chmod 700 "$sockets"
    if [[ $1 == seatless ]]; then
        command -v weston >/dev/null || skip "needs weston for the seatless compositor"
        XDG_RUNTIME_DIR=$sockets weston --backend=headless-backend.so --socket=seatless --idle-time=0 \
            >"$CASE_DIR/logs/weston-seatless.log" 2>&1 &
    else
        python3 "$here/hostile_socket.py" "$1" "$sockets/$1" >"$CASE_DIR/logs/socket-$1.log" 2>&1 &
    fi
    poll 10 test -S "$sockets/$1" || fail "the $1 server did not start: $(tail -n 3 "$CASE_DIR/logs/"*"$1.log")"
}

# fake_x MODE: a hostile_socket.py server on an X display number nobody
# uses, taken by binding its abstract socket (an X server started beside
# this case skips a number whose socket is taken); sets fake_display.
fake_x() {
    local n log
    for ((n = 37; n < 300; n++)); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        log=$CASE_DIR/logs/x$n-$1.log
        python3 "$here/hostile_socket.py" "$1" "@/tmp/.X11-unix/X$n" >"$log" 2>&1 &
        local server=$!
        poll 5 eval '[[ -s $log ]] || ! alive $server'
        if grep -qx ready "$log"; then
            fake_display=:$n
            return 0
        fi
        wait "$server"
    done
    fail "no free X display number for a $1 server"
}

# wayland_row KIND DISPLAY [DRIVER]: a Wayland socket that does not answer
# as a compositor, reached with DISPLAY unset, empty, naming no server
# ("none") or the case's X server ("x"), and SDL_VIDEODRIVER=DRIVER: one
# line, status 1, within 5 s; the lock free, nothing left running.
wayland_row() {
    local kind=$1 display=$2 driver=${3:+SDL_VIDEODRIVER=$3}
    prepare
    serve "$kind"
    case $display in
        unset) row_display="unset" ;;
        empty) row_display= ;;
        none) fake_x refuse && row_display=$fake_display ;;
        x) ;;
    esac
    row_env="WAYLAND_DISPLAY=$CASE_DIR/sockets/$kind $driver"
    run_row "Wayland socket $kind, DISPLAY $display${driver:+, $driver}: one line, status 1" \
        "failed:cannot open the display"
}

# An X server that takes the connection and closes it: SDL's X11 driver
# fails, and SDL must not go on to the compositor behind it, even when the
# user's own driver list names Wayland after X11.
case_behind_a_closing_x_server() {  # [DRIVER]
    local driver=${1:+SDL_VIDEODRIVER=$1}
    prepare
    serve seatless
    fake_x close
    row_display=$fake_display row_env="WAYLAND_DISPLAY=$CASE_DIR/sockets/seatless $driver"
    run_row "an X server that closes at once before a seatless compositor${driver:+, $driver}: one line, status 1" \
        "failed:cannot open the display"
}

# Silent while SDL opens the display: an X server that takes the connection
# and never answers, and a compositor that answers the launcher's seat
# check, then nothing more. The deadline on the whole opening ends the run.
case_x_server_silent() {
    prepare
    fake_x silent
    row_display=$fake_display
    run_row "an X server that never answers: one line, status 1, the lock free" \
        "failed:cannot open the display: the display server does not answer"
}
case_wayland_silent_after_the_seat_check() {
    prepare
    serve seat-once
    row_display=unset row_env="WAYLAND_DISPLAY=$CASE_DIR/sockets/seat-once"
    run_row "a compositor silent after the seat check: one line, status 1, the lock free" \
        "failed:cannot open the display: the display server does not answer"
}

# --- Buses that do not answer -------------------------------------------------------------

# bus NAME: a private bus daemon at $CASE_DIR/buses/NAME; sets bus_pid.
bus() {
    mkdir -p "$CASE_DIR/buses"
    dbus-daemon --session --nofork --address="unix:path=$CASE_DIR/buses/$1" >/dev/null 2>&1 &
    bus_pid=$!
    poll 5 test -S "$CASE_DIR/buses/$1" || fail "the bus $1 did not start"
}

# bus_row VARIABLE SERVER WHAT: the accessibility bus (AT_SPI_BUS_ADDRESS)
# or the session bus (DBUS_SESSION_BUS_ADDRESS) is a silent or a garbage
# socket, a stopped daemon, only to be auto-launched, or a program that never
# answers; or the session's accessibility service (a fake one on a private
# session bus) hands out a silent or a garbage socket. The window shows,
# keeps answering (Escape ends it) and says nothing; nothing is left running.
bus_row() {
    local address
    command -v dbus-daemon >/dev/null || skip "needs dbus-daemon"
    prepare
    case $2 in
        silent | garbage) serve "$2" && address=unix:path=$CASE_DIR/sockets/$2 ;;
        stopped)
            bus stopped
            kill -STOP "$bus_pid"
            at_end "kill -CONT $bus_pid"
            address=unix:path=$CASE_DIR/buses/stopped
            ;;
        autolaunch) address=autolaunch: ;;
        program) address=unixexec:path=/bin/sleep,argv0=sleep,argv1=30 ;;
        handed-silent | handed-garbage)
            [[ -n $fake_a11y_bus ]] || skip "no fake accessibility service given"
            serve "${2#handed-}"
            bus session
            address=unix:path=$CASE_DIR/buses/session
            DBUS_SESSION_BUS_ADDRESS=$address "$fake_a11y_bus" "unix:path=$CASE_DIR/sockets/${2#handed-}" \
                >"$CASE_DIR/logs/fake.out" 2>&1 &
            poll 5 grep -q ready "$CASE_DIR/logs/fake.out" || fail "the fake accessibility service did not start"
            ;;
    esac
    row_env="$1=$address" failed_lines=0 quiet_stderr=1
    run_row "accessibility or session bus $3: the window answers" window escape
}

# --- System calls refused -------------------------------------------------------------------

need_refuse_syscall() { [[ -n $refuse_syscall ]] || skip "no refuse_syscall given"; }

# On Wayland: weston nested on the case's Xvfb, with a seat. Mesa's software
# EGL shares its frames through memfd_create.
case_memfd() {  # EPERM | ENOSYS
    need_refuse_syscall
    command -v weston >/dev/null || skip "needs weston"
    prepare
    local seated=$CASE_DIR/seated
    mkdir -p "$seated" && chmod 700 "$seated"
    XDG_RUNTIME_DIR=$seated weston --backend=x11-backend.so --width=800 --height=600 --socket=seated \
        --idle-time=0 >"$CASE_DIR/logs/weston-seated.log" 2>&1 &
    poll 10 test -S "$seated/seated" || fail "weston did not start: $(tail -n 3 "$CASE_DIR/logs/weston-seated.log")"
    row_display=unset row_wrap="$refuse_syscall memfd_create $1" row_env="WAYLAND_DISPLAY=$seated/seated"
    run_row "memfd_create refused ($1) on Wayland: one line, status 1" \
        "failed:cannot open the display: the system refuses memfd_create"
}

getrandom_eperm() { need_refuse_syscall && row_wrap="$refuse_syscall getrandom EPERM"; }
# /dev/urandom a FIFO, in a mount namespace of the row's own.
getrandom_enosys_fifo() {
    need_refuse_syscall
    need_mount "over /dev/urandom"
    mkfifo "$CASE_DIR/urandom-fifo"
    # shellcheck disable=SC2016  # expanded by the wrapper
    printf '#!/bin/sh\nexec unshare -m --propagation private sh -c '"'"'mount --bind "$0" /dev/urandom && exec "$@"'"'"' %s "$@"\n' \
        "$CASE_DIR/urandom-fifo" >"$CASE_DIR/with-fifo-urandom"
    chmod 755 "$CASE_DIR/with-fifo-urandom"
    row_wrap="$CASE_DIR/with-fifo-urandom $refuse_syscall getrandom ENOSYS"
}

# --- The lock where its folder or name is not as expected -------------------------------------

# A second copy must still see the first: with no runtime folder and a cache
# folder the user's group may write to, or with a FIFO, a folder or a
# dangling link at the lock's name.
case_lock() {  # cache_group_writable | fifo | folder | dangling_link
    prepare
    local lock=$case_dir/run/hwg2009-launcher.lock first first_tag first_err=$CASE_DIR/logs/first
    local second_err=$CASE_DIR/logs/second
    case $1 in
        cache_group_writable) runtime= && chmod 775 "$case_dir/home/.cache" ;;
        fifo) mkfifo "$lock" ;;
        folder) mkdir "$lock" ;;
        dangling_link) ln -s "$case_dir/elsewhere/nothing" "$lock" ;;
    esac
    problems=()
    start "$first_err"
    first=$pid first_tag=$tag
    if window_of "$first" >/dev/null; then
        start "$second_err"
        ended "$pid"
        [[ $status == running ]] && finish "$pid" KILL
        [[ $status == 0 ]] || problem "second copy: exit status $status"
        grep -qx 'launcher: not shown: another copy is running' "$second_err" ||
            problem "the second copy did not see the first: $(head -c 200 "$second_err")"
        [[ ! -s $first_err ]] || problem "the first wrote: $(head -c 200 "$first_err")"
    else
        problem "no first window"
    fi
    finish "$first"
    [[ ! -e $case_dir/elsewhere/nothing ]] || problem "the link was followed"
    local stayed
    stayed=$(outlived_by "$first_tag|$tag")
    [[ -z $stayed ]] || problem "outlived by $stayed"
    row_verdict "lock $1: a second copy sees the first"
}

# --- Closing the window just after it appears, under a window manager ---------------------

case_quick_close() {
    command -v openbox >/dev/null || skip "needs openbox"
    prepare
    # Its startup command runs once it manages windows and its key bindings
    # (Alt+F4) hold.
    openbox --startup "touch $CASE_DIR/openbox-ready" >/dev/null 2>&1 &
    poll 10 test -e "$CASE_DIR/openbox-ready" || fail "openbox did not start"
    local closes=50 bad=() i window err stayed
    for i in $(seq "$closes"); do
        err=$CASE_DIR/logs/quick_close.$i.err
        start "$err"
        if ! window=$(window_of "$pid"); then
            ended "$pid"
            [[ $status == running ]] && finish "$pid" KILL
            bad+=("$i: no window (exit $status): $(head -c 200 "$err")")
            continue
        fi
        sleep "0.$((RANDOM % 6))"
        xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null
        ended "$pid"
        [[ $status == running ]] && finish "$pid" KILL
        [[ $status == 0 ]] || bad+=("$i: exit $status: $(grep -m1 'X Error\|Major opcode' "$err")")
        stayed=$(leftovers "$tag")
        # shellcheck disable=SC2086  # one pid per word
        [[ -z $stayed ]] || { bad+=("$i: outlived by $stayed"); kill -9 $stayed 2>/dev/null; }
    done
    h_check "$closes closes within half a second of the window appearing: all exit 0${bad[*]:+ (${#bad[@]} bad: ${bad[*]:0:3})}" \
        test ${#bad[@]} = 0
}

# --- The table ----------------------------------------------------------------------------------
# One line a row: CMake reads the rows line by line, and a line that ends in
# a backslash would hide the next row from it.
# Many copies at once.
h_case twenty case_twenty

# The registry file.
h_case plain row - window - "no registry file, empty temporary folder"
h_case installed row registry_2009 "hidden:the 2009 edition of the suite is installed" - "2009 edition in system.reg"
h_case truncated row registry_truncated window - "system.reg cut in the middle of a value"
h_case garbage row registry_random window - "system.reg of random bytes"
h_case garbage_after_header row registry_random_under_the_key window - "random bytes under the 2009 key"
h_case big_value row registry_big_values "hidden:the 2009 edition of the suite is installed" - "values of 100,000 bytes before the 2009 values"
h_case long_name row registry_long_name window - "a 300-character value name before the 2009 values (the walk stops)"
h_case multi_string row registry_multi_strings "hidden:the 2009 edition of the suite is installed" - "multi-strings without their closing NULs"
h_case registry_fifo row registry_fifo window - "system.reg a FIFO: one failed line, the window shows" failed_lines=1
h_case registry_device row registry_device window - "system.reg a link to /dev/zero: one failed line, the window shows" failed_lines=1
h_case registry_sparse row registry_sparse window - "system.reg of 2 GB after the 2009 values: one failed line, the window shows" failed_lines=1
h_case registry_sparse_headless row registry_sparse_headless window - "system.reg of 2 GB without a header: the window shows" failed_lines=0
h_case relative_prefix row relative_prefix window - "a relative WINEPREFIX is not read"
h_case sdl_dynamic_api row sdl_dynamic_api window - "SDL_DYNAMIC_API names a library: it is not loaded"

# Standard error, the lock, the page opener.
h_case stderr_broken row stderr_broken "hidden:the don't-show marker" - "standard error a broken pipe: a silenced start ends with 0" marker_may_exist=1
h_case stderr_broken_tick row stderr_broken_tick window tick-fails "standard error a broken pipe: a failed tick keeps the window"
h_case stderr_stalled row stderr_stalled "hidden:the don't-show marker" - "standard error a full pipe nobody reads: a silenced start ends with 0" marker_may_exist=1
h_case stderr_closed case_stderr_closed
h_case lock_planted_in_tmp row lock_planted_in_tmp window - "no runtime folder, another user holds a lock in /tmp: the window shows"
h_case lock_planted_in_shared_runtime row lock_planted_in_shared_runtime window - "a runtime folder others can write, another user's lock in it: the window shows"
h_case page_opener row page_opener window open-page "the page opener starts in / with default signals and no bus setting"
h_case opener_empty_path_entry row opener_empty_path_entry window open-page "PATH with an empty entry: the medium's xdg-open never runs"
h_case opener_relative_path_entry row opener_relative_path_entry window open-page "PATH with a relative entry: the medium's xdg-open never runs"

# The marker.
h_case tmp_missing row tmp_missing window tick-fails "TMPDIR missing: shown, the tick fails with one line"
h_case tmp_read_only row tmp_read_only window tick-fails "TMPDIR read-only: shown, the tick fails with one line"
h_case tmp_full row tmp_full window tick-fails "TMPDIR full: the tick fails with one line and leaves no marker"
h_case marker_of_another_user row marker_of_another_user window untick-foreign "a sticky shared TMPDIR: another user's marker survives a tick and an untick" marker_may_exist=1
h_case marker_taken_over row need_root window untick-fails "a marker that cannot be deleted: the untick says so in one line" marker_may_exist=1 failed_lines=1
h_case tmp_deep case_tmp_deep
h_case marker_stale_temporaries case_marker_stale_temporaries
h_case marker_folder row marker_folder "hidden:the don't-show marker" - "the marker's path taken by a folder" marker_may_exist=1
h_case marker_link row marker_link "hidden:the don't-show marker" - "the marker's path a link to a file elsewhere" marker_may_exist=1
h_case marker_dangling_link row marker_dangling_link "hidden:the don't-show marker" - "the marker's path a link to nothing" marker_may_exist=1

# Art on the medium.
h_case medium_missing case_medium missing
h_case medium_truncated case_medium truncated
h_case medium_empty case_medium empty
h_case medium_fifo case_medium fifo
h_case medium_huge case_medium huge
h_case medium_polyglot case_medium polyglot
h_case medium_scans case_medium scans
h_case medium_scan_gap case_medium scan-gap
h_case medium_png_text case_medium png-text
h_case medium_png_tail case_medium png-tail

# Wayland sockets that do not answer as a compositor, under every spelling
# that leads SDL to Wayland: named (in any case, or first in a list), or with
# DISPLAY empty, unset or naming no server.
h_case wayland_silent_unset wayland_row silent unset
h_case wayland_silent_unset_Wayland wayland_row silent unset Wayland
h_case wayland_silent_unset_WAYLAND wayland_row silent unset WAYLAND
h_case wayland_silent_x_wayland_x11 wayland_row silent x wayland,x11
h_case wayland_silent_empty wayland_row silent empty
h_case wayland_silent_none wayland_row silent none
h_case wayland_close_unset wayland_row close unset
h_case wayland_close_unset_Wayland wayland_row close unset Wayland
h_case wayland_close_unset_WAYLAND wayland_row close unset WAYLAND
h_case wayland_close_x_wayland_x11 wayland_row close x wayland,x11
h_case wayland_close_empty wayland_row close empty
h_case wayland_close_none wayland_row close none
h_case wayland_garbage_unset wayland_row garbage unset
h_case wayland_garbage_unset_Wayland wayland_row garbage unset Wayland
h_case wayland_garbage_unset_WAYLAND wayland_row garbage unset WAYLAND
h_case wayland_garbage_x_wayland_x11 wayland_row garbage x wayland,x11
h_case wayland_garbage_empty wayland_row garbage empty
h_case wayland_garbage_none wayland_row garbage none
h_case wayland_seatless_unset wayland_row seatless unset
h_case wayland_seatless_unset_Wayland wayland_row seatless unset Wayland
h_case wayland_seatless_unset_WAYLAND wayland_row seatless unset WAYLAND
h_case wayland_seatless_x_wayland_x11 wayland_row seatless x wayland,x11
h_case wayland_seatless_empty wayland_row seatless empty
h_case wayland_seatless_none wayland_row seatless none
h_case wayland_behind_a_closing_x_server case_behind_a_closing_x_server
h_case wayland_behind_a_closing_x_server_x11_wayland case_behind_a_closing_x_server x11,wayland
# With no runtime folder a compositor's name leads nowhere; libwayland's own
# complaint about it stays off standard error.
h_case wayland_no_runtime_folder row - "failed:cannot open the display" - "a compositor's name and no runtime folder: one line, status 1" runtime= row_display=unset row_env=WAYLAND_DISPLAY=seatless

# Displays that fall silent while SDL opens them.
h_case x_server_silent case_x_server_silent
h_case wayland_silent_after_the_seat_check case_wayland_silent_after_the_seat_check

# Buses that do not answer.
h_case bus_a11y_silent bus_row AT_SPI_BUS_ADDRESS silent "named silent"
h_case bus_a11y_garbage bus_row AT_SPI_BUS_ADDRESS garbage "named garbage"
h_case bus_a11y_daemon_stopped bus_row AT_SPI_BUS_ADDRESS stopped "named, its daemon stopped"
h_case bus_session_silent bus_row DBUS_SESSION_BUS_ADDRESS silent "the session bus silent"
h_case bus_session_daemon_stopped bus_row DBUS_SESSION_BUS_ADDRESS stopped "the session bus's daemon stopped"
h_case bus_session_autolaunch bus_row DBUS_SESSION_BUS_ADDRESS autolaunch "the session bus only to be auto-launched"
h_case bus_a11y_autolaunch bus_row AT_SPI_BUS_ADDRESS autolaunch "named only to be auto-launched"
h_case bus_session_program bus_row DBUS_SESSION_BUS_ADDRESS program "the session bus a program that never answers"
h_case bus_a11y_program bus_row AT_SPI_BUS_ADDRESS program "named as a program that never answers"
h_case bus_handed_out_silent bus_row DBUS_SESSION_BUS_ADDRESS handed-silent "handed out by the session as silent"
h_case bus_handed_out_garbage bus_row DBUS_SESSION_BUS_ADDRESS handed-garbage "handed out by the session as garbage"

# System calls refused.
h_case memfd_EPERM case_memfd EPERM
h_case memfd_ENOSYS case_memfd ENOSYS
h_case getrandom_eperm row getrandom_eperm window tick-writes "getrandom refused (EPERM): the tick writes the marker"
h_case getrandom_enosys_fifo row getrandom_enosys_fifo window tick-fails "getrandom missing (ENOSYS), /dev/urandom a FIFO: the tick fails in one line, the window answers"

# The lock where its folder or name is not as expected.
h_case lock_cache_group_writable case_lock cache_group_writable
h_case lock_fifo case_lock fifo
h_case lock_folder case_lock folder
h_case lock_dangling_link case_lock dangling_link

# Closing the window just after it appears.
h_case quick_close case_quick_close

h_finish
