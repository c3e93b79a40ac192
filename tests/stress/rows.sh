# shellcheck shell=bash disable=SC2034  # the row's options are read by start
# One row of the stress table: the program started once in folders of the
# case's own, judged by what it shows, what it writes, which files it
# touches and what it leaves running. Sourced by run_stress.sh after
# tests/harness/harness.sh; every function here runs inside a case.
#
# A case's folders: $CASE_DIR/row holds what the program is given and may
# touch (home/ with .wine and .cache, tmp/, run/ for the lock, elsewhere/,
# cwd/ where it starts); logs/, opener/, bin/, sockets/ and buses/ beside it
# are the test's own.
#
# A row's options, set before run_row: runtime (the XDG_RUNTIME_DIR, empty
# for none), row_path (PATH), row_env (more NAME=VALUE words), row_display
# ("unset" for no DISPLAY, else its value, even empty), row_wrap (a command
# that execs the program), stderr_to ("closed", "broken" or "stalled"
# instead of a file), may_vanish (a file that may go), marker_may_exist,
# failed_lines (the number of "launcher: failed:" lines the run writes) and
# quiet_stderr (nothing at all on standard error).

readonly CAPTION_RE='^Halvex Web Guard 2009$'
[[ $(id -u) == 0 ]] && is_root=true || is_root=false

# Rows that plant files as another user run that user's commands this way.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# at_end COMMAND: run when the case ends, however it ends (fail exits).
AT_END=()
at_end() {
    AT_END+=("$1")
    trap 'for c in "${AT_END[@]}"; do eval "$c"; done' EXIT
}

# --- The case's folders -------------------------------------------------------------

# prepare: the case's X server and folders, and the page opener.
prepare() {
    h_xvfb 1024x768 || fail "no Xvfb could be started"
    case_dir=$CASE_DIR/row
    mkdir -p "$case_dir"/{home/.wine,home/.cache,tmp,run,elsewhere,cwd} "$CASE_DIR"/{logs,opener,bin}
    chmod 700 "$case_dir/run" "$case_dir/home/.cache"
    tmpdir=$case_dir/tmp
    cwd=$case_dir/cwd
    # Unique among the cases running at once: the case's own process id.
    case_tag=stress-$BASHPID
    starts=0 rows=0
    write_opener
}

# The page opener rows put first in PATH: it notes where and how it was
# started, then stays a while, as a browser would. Its signal state is read
# first, by the shell itself, before the shell starts anything and blocks
# signals of its own while waiting.
write_opener() {
    cat >"$CASE_DIR/bin/xdg-open" <<'OPENER'
#!/bin/sh
signals=
while read -r line; do case $line in SigBlk:*|SigIgn:*) signals="$signals$line
"; esac; done </proc/self/status
{ echo "pid $$"; echo "cwd $PWD"; printf '%s' "$signals"
  echo "dbus ${DBUS_SESSION_BUS_ADDRESS-unset}"; } >"$OPENER_LOG"
exec sleep 3
OPENER
    chmod 755 "$CASE_DIR/bin/xdg-open"
}

# need_mount WHAT: skips the case unless it may mount a file system.
need_mount() {
    $is_root && mkdir -p "$CASE_DIR/probe" && mount -t tmpfs -o size=64k tmpfs "$CASE_DIR/probe" 2>/dev/null ||
        skip "needs root to mount $1"
    umount "$CASE_DIR/probe"
}

need_root() { $is_root || skip "needs root to act as another user"; }

# open_to_others: another user may reach the row's folders.
open_to_others() {
    chmod o+x "$H_ROOT" "$CASE_DIR" "$case_dir"
    at_end "chmod o-x '$H_ROOT'"
}

# --- Standard error that is not a file ---------------------------------------------

# A write end of a pipe whose reader is gone: what a closed pager or a dead
# log collector leaves on standard error.
broken_stderr() {
    mkfifo "$CASE_DIR/broken"
    exec {pipe_keep}<>"$CASE_DIR/broken" {broken_pipe}>"$CASE_DIR/broken" {pipe_keep}<&-
    stderr_to=broken
}

# A pipe whose reader is alive (this case) but has stopped reading, and that
# is full: a stopped pager, a log collector that hangs. The program gets a
# write end of its own, which blocks as a terminal's or a pipe's usually
# does; the pipe is filled through another, non-blocking.
stalled_stderr() {
    mkfifo "$CASE_DIR/stalled"
    exec {stalled_keep}<>"$CASE_DIR/stalled" {stalled_pipe}>"$CASE_DIR/stalled"
    python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
try:
    while True: os.write(fd, b"x" * 4096)
except BlockingIOError:
    pass' "$CASE_DIR/stalled"
    stderr_to=stalled
}

# --- Starting and ending the program ------------------------------------------------

# start ERR_FILE: the program in the row's folders with a clean environment,
# tagged so that whatever it starts can be found; sets pid and tag. A
# gigabyte of address space is far more than a run needs and keeps a
# runaway read from taking the machine's memory.
start() {
    starts=$((starts + 1))
    tag=$case_tag-$starts
    local vars=(PATH="${row_path:-/usr/bin:/bin}" HOME="$case_dir/home" TMPDIR="$tmpdir" LC_ALL=C
        STRESS_TAG="$tag" OPENER_LOG="$CASE_DIR/opener/$tag" HARNESS_CASE="$CASE_DIR")
    if [[ -z ${row_display+set} ]]; then
        vars+=(DISPLAY="$DISPLAY")
    elif [[ $row_display != unset ]]; then
        vars+=(DISPLAY="$row_display")
    fi
    local run_dir=${runtime-$case_dir/run}
    [[ -n $run_dir ]] && vars+=(XDG_RUNTIME_DIR="$run_dir")
    # shellcheck disable=SC2206  # NAME=VALUE words
    vars+=(${row_env:-})
    (
        ulimit -v 1048576
        cd "$cwd" || exit 1
        case ${stderr_to:-file} in
            closed) exec 2>&- ;;
            broken) exec 2>&"$broken_pipe" ;;
            stalled) exec 2>&"$stalled_pipe" ;;
            *) exec 2>"$1" ;;
        esac
        # shellcheck disable=SC2086  # a command and its arguments
        exec env -i "${vars[@]}" ${row_wrap:-} "$launcher" >/dev/null
    ) &
    pid=$!
}

# ended PID: waits up to 5 s for it to end; sets status (128+N: signal N,
# "running" when it still runs).
ended() {
    if exit_status_within "$1" 5; then status=$EXIT_STATUS; else status=running; fi
}

# finish PID [SIGNAL]: ends it (by default as a session's end would) and reaps it.
finish() {
    alive "$1" && kill "-${2:-TERM}" "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# window_of PID: its visible window with the caption, waiting up to 5 s.
window_of() {
    local end=$(($(now_ms) + 5000)) w
    while true; do
        w=$(xdotool search --onlyvisible --pid "$1" --name "$CAPTION_RE" 2>/dev/null | head -n 1)
        [[ -n $w ]] && { echo "$w"; return 0; }
        alive "$1" && (($(now_ms) < end)) || return 1
        sleep 0.05
    done
}

# leftovers TAG_REGEX: processes still carrying a matching tag, the opened
# pages' openers aside (a browser outlives the launcher by design).
leftovers() {
    local openers file p
    openers=" $(cat "$CASE_DIR"/opener/* 2>/dev/null | sed -n 's/^pid //p' | tr '\n' ' ') "
    for file in $(grep -lzxE -- "STRESS_TAG=($1)" /proc/[0-9]*/environ 2>/dev/null); do
        p=${file#/proc/}
        p=${p%/environ}
        [[ $openers == *" $p "* ]] || echo "$p"
    done
}

# outlived_by TAG_REGEX: what the matching starts left running 0.3 s after
# they ended, killed and named. Tagged processes come only from tagged
# ones, so once none runs none can appear: the wait ends there.
outlived_by() {
    local end=$(($(now_ms) + 300)) stayed p
    while stayed=$(leftovers "$1"); [[ -n $stayed ]] && (($(now_ms) < end)); do sleep 0.03; done
    [[ -z $stayed ]] && return 0
    for p in $stayed; do tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null; echo; done | sed 's/ $//' | paste -sd ',' |
        sed 's/,/, /g'
    # shellcheck disable=SC2086  # one pid per word
    kill -9 $stayed 2>/dev/null
}

# --- Pointer work -----------------------------------------------------------------------
# The pauses after a click or a move give the program the time to act on it:
# what a row then looks at (no crash, no second line, no marker) is judged
# after it.

click_tick() {  # WINDOW: the check box lies at pixels 11..23 x 336..349
    xdotool mousemove --window "$1" 16 343 click 1
    sleep 0.5
}

click_download() {  # WINDOW: Image1 lies at pixels 512..671 x 312..345
    xdotool mousemove --window "$1" 590 328 click 1
    sleep 0.5
}

# Makes the window tall enough to show the exit button, as a tiling window
# manager may, and moves the pointer onto it and off again, twice; the
# button's art is read from the medium each time.
visit_exit_button() {  # WINDOW
    xdotool windowsize "$1" 740 470
    sleep 0.3
    for _ in 1 2; do
        xdotool mousemove --window "$1" 50 430
        sleep 0.3
        xdotool mousemove --window "$1" 300 200
        sleep 0.3
    done
}

# --- One row -----------------------------------------------------------------------------

problem() { problems+=(" $*;"); }

# run_row WHAT EXPECT [ACTION]: one start, recorded as the check WHAT.
# EXPECT: "window"; "hidden:TEXT" (exit 0, TEXT in its line; with standard
# error not a file only the exit status counts); "failed:TEXT" (exit 1
# within 5 s, standard error exactly the launcher's failed line with TEXT,
# the lock free again). ACTION, once the window showed: see the act_
# functions below.
run_row() {
    local what=$1 expect=$2 action=${3:-} before
    problems=()
    rows=$((rows + 1))
    err=$CASE_DIR/logs/row.$rows.err
    before=$(snapshot)
    start "$err"
    case $expect in
        window) expect_window "$action" ;;
        failed:*) expect_failed "${expect#failed:}" ;;
        hidden:*) expect_hidden "${expect#hidden:}" ;;
        *) fail "no such expectation: $expect" ;;
    esac
    check_stderr
    local stayed
    stayed=$(outlived_by "$tag")
    [[ -z $stayed ]] || problem "outlived by: $stayed"
    check_files "$before" "$action"
    row_verdict "$what"
}

row_verdict() {  # WHAT
    local IFS=
    if ((${#problems[@]} == 0)); then
        h_check "$1" true
    else
        echo "$1:${problems[*]}"
        h_not_ok "$1:${problems[*]}"
    fi
}

# expect_window ACTION: the window shows within 5 s, is still there 2 s
# later, and the action's checks hold.
expect_window() {
    local window
    if ! window=$(window_of "$pid"); then
        ended "$pid"
        [[ $status == running ]] && finish "$pid" KILL
        problem "no window (exit $status): $(head -c 300 "$err")"
        return
    fi
    sleep 2
    alive "$pid" || problem "ended within 2 s"
    [[ -n $(xdotool search --onlyvisible --pid "$pid" --name "$CAPTION_RE" 2>/dev/null) ]] ||
        problem "window gone after 2 s"
    [[ -z $1 ]] || "act_${1//-/_}" "$window"
    [[ $1 == escape ]] || finish "$pid"
}

# expect_failed TEXT
expect_failed() {
    ended "$pid"
    [[ $status == running ]] && finish "$pid" KILL
    [[ $status == 1 ]] || problem "exit status $status, not 1"
    [[ $(wc -l <"$err") == 1 ]] && grep -qF "launcher: failed: $1" "$err" ||
        problem "not the one line '$1': $(head -c 400 "$err" | tr '\n' '|')"
    local lock=$case_dir/run/hwg2009-launcher.lock
    [[ ! -e $lock ]] || flock -n "$lock" true || problem "the lock is still held"
}

# expect_hidden TEXT
expect_hidden() {
    ended "$pid"
    [[ $status == running ]] && finish "$pid" KILL
    [[ $status == 0 ]] || problem "exit status $status"
    [[ ${stderr_to:-file} != file ]] || grep -qF "launcher: not shown: $1" "$err" || problem "no line '$1'"
}

check_stderr() {
    [[ -z ${quiet_stderr:-} || ! -s $err ]] || problem "wrote: $(head -c 300 "$err" | tr '\n' '|')"
    if [[ -n ${failed_lines:-} ]]; then
        local lines
        lines=$(grep -c '^launcher: failed:' "$err" 2>/dev/null)
        [[ ${lines:-0} == "$failed_lines" ]] ||
            problem "${lines:-0} failed lines, not $failed_lines: $(head -c 300 "$err")"
    fi
    ! grep -q -E 'AddressSanitizer|runtime error|terminate called' "$err" 2>/dev/null ||
        problem "sanitizer or C++ runtime report"
}

# Every entry under the row's folders but the lock's.
snapshot() {
    find "$case_dir" "$tmpdir" \( -path "$case_dir/run" -o -path "$case_dir/home/.cache" \) -prune -o \
        -printf '%p %s %T@ %m\n' 2>/dev/null | sort -u
}

# check_files BEFORE ACTION: no file but the marker (or may_vanish) was
# created, changed or removed; the marker only where the row lets it be.
check_files() {
    local changed
    changed=$(diff <(echo "$1") <(snapshot) | sed -n 's/^[<>] //p' | cut -d' ' -f1 | sort -u |
        grep -v -x -F -e "$tmpdir/HWGVer.ini" ${may_vanish:+-e "$may_vanish"})
    # Writing the marker, or trying to, changes its folder's time.
    case $2 in tick-* | untick-* | exit-art) changed=$(grep -v -x -F "$tmpdir" <<<"$changed") ;; esac
    case $2 in
        tick-writes | exit-art) ;;
        *) [[ ! -e $tmpdir/HWGVer.ini || -n ${marker_may_exist:-} ]] || problem "a marker appeared" ;;
    esac
    [[ -z $changed ]] || problem "files touched: $(tr '\n' ' ' <<<"$changed")"
}

# --- What is done once the window showed ---------------------------------------------

# A tick that fails: one failed line (when standard error is a file), and
# the window stays.
act_tick_fails() {
    click_tick "$1"
    [[ ${stderr_to:-file} != file || $(grep -c '^launcher: failed:' "$err") == 1 ]] ||
        problem "not one failed line after the tick"
    alive "$pid" || problem "ended after the tick"
}

# With the keyboard focus on the window, Escape ends it with status 0 within 5 s.
act_escape() {
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key Escape
    ended "$pid"
    [[ $status == 0 ]] || problem "Escape: exit status $status"
    [[ $status == running ]] && finish "$pid" KILL
}

# The tick writes the marker, and the window stays.
act_tick_writes() {
    click_tick "$1"
    [[ $(cat "$tmpdir/HWGVer.ini" 2>/dev/null) == $'HWG2009\r' ]] || problem "marker not written"
    alive "$pid" || problem "ended after the tick"
}

# The exit button's art is read, then a tick still writes the marker.
act_exit_art() {
    visit_exit_button "$1"
    act_tick_writes "$1"
}

# The ticked marker turns another user's: the untick cannot delete it and
# says so in one line.
act_untick_fails() {
    click_tick "$1"
    poll 3 test -e "$tmpdir/HWGVer.ini"
    chown nobody "$tmpdir/HWGVer.ini" 2>/dev/null || problem "marker not written"
    click_tick "$1"
    poll 3 grep -q '^launcher: failed: cannot delete the marker' "$err" ||
        problem "no line for the marker that stays"
    [[ -e $tmpdir/HWGVer.ini ]] || problem "the marker went"
}

# Another user's marker, planted after the window showed, survives a tick
# and an untick.
act_untick_foreign() {
    as_nobody sh -c "echo 'not yours' >'$tmpdir/HWGVer.ini'"
    click_tick "$1"
    click_tick "$1"
    [[ $(cat "$tmpdir/HWGVer.ini" 2>/dev/null) == "not yours" ]] || problem "another user's marker gone"
}

# The opener starts in / with default signals, without the launcher's own
# bus setting, and not from the medium.
act_open_page() {
    click_download "$1"
    local log=$CASE_DIR/opener/$tag
    poll 3 test -s "$log" || problem "the opener did not start"
    grep -qx 'cwd /' "$log" || problem "opener not started in /: $(grep cwd "$log")"
    grep -qx 'SigBlk:.0*' "$log" || problem "opener started with blocked signals"
    grep -qx 'SigIgn:.0*' "$log" || problem "opener started with ignored signals"
    grep -qx 'dbus unset' "$log" || problem "opener got the launcher's bus setting: $(grep dbus "$log")"
    [[ ! -e $log.medium ]] || problem "the medium's opener ran"
}
