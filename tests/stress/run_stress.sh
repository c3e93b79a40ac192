#!/usr/bin/env bash
# Robustness of the real Linux program under Xvfb:
#   - twenty copies started at once: one window, nineteen quiet exits, and
#     a new start after the one is killed shows a window again;
#   - a table of bad inputs (registry file, temporary folder, marker, lock,
#     standard error, PATH, art on the medium): no run dies of a signal, a
#     window that should show shows and stays, a start that should stay
#     hidden ends with its reason, no file outside the marker is created,
#     changed or removed, and no process the program started but the opened
#     page outlives it;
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
#   tests/stress/run_stress.sh LAUNCHER [FAKE_A11Y_BUS [REFUSE_SYSCALL [PLANTED_LIBRARY]]]
#
# REFUSE_SYSCALL runs a program with a system call refused (refuse_syscall.cpp);
# PLANTED_LIBRARY is a library that leaves a file when loaded.
# STRESS_ONLY="twenty inputs stderr marker medium sockets silent buses refusals lock closing"
# (any of them) runs only those groups.
# Needs Xvfb and xdotool, and openbox for the closing rows. Rows that need a
# mounted file system (a read-only or full temporary folder, art on a medium)
# or another user (a planted lock or marker) are skipped unless run as root.
# Prints "stress: N passed, M failed".
set -uo pipefail
launcher=$(realpath "$1")
fake_a11y_bus=${2:+$(realpath "$2")}
refuse_syscall=${3:+$(realpath "$3")}
planted_library=${4:+$(realpath "$4")}
here=$(cd "$(dirname "$0")" && pwd)
want() { [ -z "${STRESS_ONLY:-}" ] || [[ " $STRESS_ONLY " == *" $1 "* ]]; }
caption='^Halvex Web Guard 2009$'
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (packages xvfb, xdotool)" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] && is_root=true || is_root=false
# Rows that plant files as another user run that user's commands this way.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

work=$(mktemp -d)
xvfb=
mounts=()
cleanup() {
  for pid in $(jobs -p); do [ "$pid" = "$xvfb" ] || kill -9 "$pid" 2>/dev/null; done
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

passed=0
failed=0
row=0
mkdir -p "$work/logs" "$work/opener"
# A write end of a pipe whose reader is gone: what a closed pager or a dead
# log collector leaves on standard error.
mkfifo "$work/broken"
exec {pipe_keep}<>"$work/broken" {broken_pipe}>"$work/broken" {pipe_keep}<&-
# A pipe whose reader is alive (this script) but has stopped reading, and
# that is full: a stopped pager, a log collector that hangs.
# The launcher gets a write end of its own, which blocks as a terminal's
# or a pipe's usually does; the pipe is filled through another, non-blocking.
mkfifo "$work/stalled"
exec {stalled_keep}<>"$work/stalled" {stalled_pipe}>"$work/stalled"
python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
try:
    while True: os.write(fd, b"x" * 4096)
except BlockingIOError:
    pass' "$work/stalled"
# The page opener that rows put first in PATH: it notes where and how it was
# started, then stays a while, as a browser would.
mkdir -p "$work/bin"
# Its signal state is read first, by the shell itself, before the shell
# starts anything and blocks signals of its own while waiting.
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
signals=
while read -r line; do case $line in SigBlk:*|SigIgn:*) signals="$signals$line
"; esac; done </proc/self/status
{ echo "pid $$"; echo "cwd $PWD"; printf '%s' "$signals"
  echo "dbus ${DBUS_SESSION_BUS_ADDRESS-unset}"; } >"$OPENER_LOG"
exec sleep 3
OPENER
chmod 755 "$work/bin/xdg-open"
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }
can_mount=false
if [ "$(id -u)" -eq 0 ] && mkdir -p "$work/probe" && mount -t tmpfs -o size=64k tmpfs "$work/probe" 2>/dev/null; then
  umount "$work/probe"
  can_mount=true
fi

# A case's folders: HOME (with .wine), TMPDIR, the runtime folder for the
# lock, a folder "elsewhere" and the current folder the program starts in.
new_case() {
  case_dir=$work/$1
  mkdir -p "$case_dir/home/.wine" "$case_dir/home/.cache" "$case_dir/tmp" "$case_dir/run" "$case_dir/elsewhere" \
    "$case_dir/cwd"
  chmod 700 "$case_dir/run" "$case_dir/home/.cache"
  tmpdir=$case_dir/tmp
  cwd=$case_dir/cwd
}

# Starts the program in the case's folders with a clean environment, tagged
# so that whatever it starts can be found. A row may set: runtime (the
# XDG_RUNTIME_DIR, empty for none), row_path (PATH), row_env (more
# NAME=VALUE words), row_display (see below), row_wrap (a command and its
# arguments that start the program) and stderr_to ("closed", "broken" or
# "stalled" instead of the file).
# A gigabyte of address space is far more than a run needs and keeps a
# runaway read from taking the machine's memory.
start() {  # out-file
  tag=stress-$$-$row
  local vars=(PATH="${row_path:-/usr/bin:/bin}" HOME="$case_dir/home" TMPDIR="$tmpdir"
              LC_ALL=C STRESS_TAG="$tag" OPENER_LOG="$work/opener/$tag")
  # row_display: "unset" for no DISPLAY at all, else its value (even empty).
  if [ -z "${row_display+set}" ]; then vars+=(DISPLAY="$DISPLAY")
  elif [ "$row_display" != unset ]; then vars+=(DISPLAY="$row_display"); fi
  local run_dir=${runtime-$case_dir/run}
  [ -n "$run_dir" ] && vars+=(XDG_RUNTIME_DIR="$run_dir")
  # shellcheck disable=SC2206
  vars+=(${row_env:-})
  case ${stderr_to:-file} in
    closed) (ulimit -v 1048576; cd "$cwd" && exec env -i "${vars[@]}" ${row_wrap:-} "$launcher" 2>&- >/dev/null) & ;;
    broken) (ulimit -v 1048576; cd "$cwd" && exec env -i "${vars[@]}" ${row_wrap:-} "$launcher" 2>&"$broken_pipe" >/dev/null) & ;;
    stalled) (ulimit -v 1048576; cd "$cwd" && exec env -i "${vars[@]}" ${row_wrap:-} "$launcher" 2>&"$stalled_pipe" >/dev/null) & ;;
    *) (ulimit -v 1048576; cd "$cwd" && exec env -i "${vars[@]}" ${row_wrap:-} "$launcher" 2>"$1" >/dev/null) & ;;
  esac
  pid=$!
}

# The processes still carrying a run's tag, the opened page's opener aside.
leftovers() {  # tag
  local p page
  page=$(sed -n 's/^pid //p' "$work/opener/$1" 2>/dev/null)
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" = "$page" ] && continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "STRESS_TAG=$1" && echo "${p#/proc/}"
  done
}

snapshot() {  # every entry under the case's folders but the lock's
  find "$case_dir" "$tmpdir" \( -path "$case_dir/run" -o -path "$case_dir/home/.cache" \) -prune -o \
    -printf '%p %s %T@ %m\n' 2>/dev/null | sort -u
}

window_of() {  # pid -> the visible window with the caption, waiting up to 5 s
  local w
  for _ in $(seq 50); do
    w=$(xdotool search --onlyvisible --pid "$1" --name "$caption" 2>/dev/null | head -n1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to 5 s for the process to end; sets status (128+N: signal N).
ended() {
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; status=$?; return 0; }
    sleep 0.1
  done
  status=running
}

click_tick() {  # window: the check box lies at pixels 11..23 x 336..349
  xdotool mousemove --window "$1" 16 343 click 1
  sleep 0.5
}

click_download() {  # window: Image1 lies at pixels 512..671 x 312..345
  xdotool mousemove --window "$1" 590 328 click 1
  sleep 0.5
}

# Makes the window tall enough to show the exit button, as a tiling window
# manager may, and moves the pointer onto it and off again, twice; the
# button's art is read from the medium each time.
visit_exit_button() {  # window
  xdotool windowsize "$1" 740 470
  sleep 0.3
  for _ in 1 2; do
    xdotool mousemove --window "$1" 50 430
    sleep 0.3
    xdotool mousemove --window "$1" 300 200
    sleep 0.3
  done
}

# One row. expect: "window", or "hidden:TEXT" (exit 0, TEXT in its line;
# with standard error not a file, only the exit status counts), or
# "failed:TEXT" (exit 1 within 5 s, standard error exactly one line, the
# launcher's failed line with TEXT, and the lock free again).
# action after the window showed: "" or "tick-fails" (one failed line) or
# "tick-writes" (the marker is written), "untick-foreign" (another user's
# marker, planted after the window showed, survives a tick and an untick),
# "untick-fails" (the ticked marker turns another user's: the untick says in
# one line that it stays),
# "open-page" (the opener starts in / with default signals, without the
# launcher's own bus setting, and not from the medium), "exit-art" (the
# exit button's art is read, then a tick still writes the marker), "escape"
# (with the keyboard focus on the window, Escape ends it with status 0
# within 5 s). A file named in may_vanish may go.
# marker_may_exist: a marker may be there at the end. failed_lines: the
# number of "launcher: failed:" lines the whole run writes. quiet_stderr:
# nothing at all on standard error.
run_row() {  # name expect action
  local name=$1 expect=$2 action=$3
  local err=$work/logs/$(basename "$case_dir").$((++row)).err before after problems="" window
  before=$(snapshot)
  start "$err"
  if [ "$expect" = window ]; then
    if ! window=$(window_of "$pid"); then
      ended "$pid"
      [ "$status" = running ] && { kill -9 "$pid"; wait "$pid" 2>/dev/null; }
      fail "$name" "no window (exit $status): $(head -c 300 "$err")"
      return
    fi
    sleep 2
    kill -0 "$pid" 2>/dev/null || problems+=" ended within 2 s;"
    [ -n "$(xdotool search --onlyvisible --pid "$pid" --name "$caption" 2>/dev/null)" ] ||
      problems+=" window gone after 2 s;"
    case $action in
      tick-fails)
        click_tick "$window"
        [ "${stderr_to:-file}" != file ] || [ "$(grep -c '^launcher: failed:' "$err")" -eq 1 ] ||
          problems+=" not one failed line after the tick;"
        kill -0 "$pid" 2>/dev/null || problems+=" ended after the tick;"
        ;;
      escape)
        timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key Escape
        ended "$pid"
        [ "$status" = 0 ] || problems+=" Escape: exit status $status;"
        [ "$status" = running ] && { kill -9 "$pid"; wait "$pid" 2>/dev/null; }
        ;;
      tick-writes|exit-art)
        [ "$action" = exit-art ] && visit_exit_button "$window"
        click_tick "$window"
        [ "$(cat "$tmpdir/HWGVer.ini" 2>/dev/null)" = $'HWG2009\r' ] || problems+=" marker not written;"
        kill -0 "$pid" 2>/dev/null || problems+=" ended after the tick;"
        ;;
      untick-fails)
        # Ours when ticked, then another user's: the untick cannot delete it.
        click_tick "$window"
        for _ in $(seq 30); do [ -e "$tmpdir/HWGVer.ini" ] && break; sleep 0.1; done
        chown nobody "$tmpdir/HWGVer.ini" 2>/dev/null || problems+=" marker not written;"
        click_tick "$window"
        for _ in $(seq 30); do grep -q '^launcher: failed: cannot delete the marker' "$err" && break; sleep 0.1; done
        grep -q '^launcher: failed: cannot delete the marker' "$err" || problems+=" no line for the marker that stays;"
        [ -e "$tmpdir/HWGVer.ini" ] || problems+=" the marker went;"
        ;;
      untick-foreign)
        as_nobody sh -c "echo 'not yours' >'$tmpdir/HWGVer.ini'"
        click_tick "$window"
        click_tick "$window"
        [ "$(cat "$tmpdir/HWGVer.ini" 2>/dev/null)" = "not yours" ] || problems+=" another user's marker gone;"
        ;;
      open-page)
        click_download "$window"
        for _ in $(seq 30); do [ -s "$work/opener/$tag" ] && break; sleep 0.1; done
        local log=$work/opener/$tag
        [ -s "$log" ] || problems+=" the opener did not start;"
        grep -qx 'cwd /' "$log" || problems+=" opener not started in /: $(grep cwd "$log");"
        grep -qx 'SigBlk:.0*' "$log" || problems+=" opener started with blocked signals;"
        grep -qx 'SigIgn:.0*' "$log" || problems+=" opener started with ignored signals;"
        grep -qx 'dbus unset' "$log" || problems+=" opener got the launcher's bus setting: $(grep dbus "$log");"
        [ -e "$work/opener/$tag.medium" ] && problems+=" the medium's opener ran;"
        ;;
    esac
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  else
    ended "$pid"
    [ "$status" = running ] && { kill -9 "$pid"; wait "$pid" 2>/dev/null; }
    case $expect in
      failed:*)
        [ "$status" = 1 ] || problems+=" exit status $status, not 1;"
        [ "$(wc -l <"$err")" -eq 1 ] && grep -qF "launcher: failed: ${expect#failed:}" "$err" ||
          problems+=" not the one line '${expect#failed:}': $(head -c 400 "$err" | tr '\n' '|');"
        local lock=$case_dir/run/hwg2009-launcher.lock
        [ ! -e "$lock" ] || flock -n "$lock" true || problems+=" the lock is still held;"
        ;;
      *)
        [ "$status" = 0 ] || problems+=" exit status $status;"
        [ "${stderr_to:-file}" != file ] || grep -qF "launcher: not shown: ${expect#hidden:}" "$err" ||
          problems+=" no line '${expect#hidden:}';"
        ;;
    esac
  fi
  [ -z "${quiet_stderr:-}" ] || [ ! -s "$err" ] || problems+=" wrote: $(head -c 300 "$err" | tr '\n' '|');"
  if [ -n "${failed_lines:-}" ]; then
    local lines
    lines=$(grep -c '^launcher: failed:' "$err" 2>/dev/null)
    [ "${lines:-0}" -eq "$failed_lines" ] || problems+=" ${lines:-0} failed lines, not $failed_lines: $(head -c 300 "$err");"
  fi
  # Whatever the program started, the page's opener aside, ends with it.
  sleep 0.3
  local stayed
  stayed=$(leftovers "$tag")
  if [ -n "$stayed" ]; then
    problems+=" outlived by: $(for p in $stayed; do tr '\0' ' ' <"/proc/$p/cmdline"; echo -n '; '; done)"
    kill -9 $stayed 2>/dev/null
  fi
  grep -q -E 'AddressSanitizer|runtime error|terminate called' "$err" 2>/dev/null &&
    problems+=" sanitizer or C++ runtime report;"
  after=$(snapshot)
  local changed
  changed=$(diff <(echo "$before") <(echo "$after") | sed -n 's/^[<>] //p' | cut -d' ' -f1 | sort -u |
            grep -v -x -F -e "$tmpdir/HWGVer.ini" ${may_vanish:+-e "$may_vanish"})
  # Writing the marker, or trying to, changes its folder's time.
  case $action in tick-*|untick-*|exit-art) changed=$(echo "$changed" | grep -v -x -F "$tmpdir") ;; esac
  case $action in tick-writes|exit-art) ;; *)
    [ ! -e "$tmpdir/HWGVer.ini" ] || [ -n "${marker_may_exist:-}" ] || problems+=" a marker appeared;" ;;
  esac
  [ -z "$changed" ] || problems+=" files touched: $(echo "$changed" | tr '\n' ' ');"
  if [ -z "$problems" ]; then pass "$name"; else fail "$name" "$problems"; fi
}

# A system.reg: the 2009 edition's values after whatever text comes first.
registry() {  # text-before-the-2009-values
  printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n'
  printf '[Software\\\\Halvex\\\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1700000000\n'
  printf '%s' "$1"
  printf '"PRODUCTNAME"="Halvex Web Guard"\n"PRODUCTVERSION"="16.0.0.100"\n'
}

if want twenty; then
echo "== Twenty copies at once (display $DISPLAY)"
new_case twenty
pids=()
for i in $(seq 20); do
  start "$work/logs/twenty.$i"
  pids+=("$pid")
done
# The nineteen end as soon as they find the lock taken; wait up to 15 s.
for _ in $(seq 150); do
  running=0
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && running=$((running + 1)); done
  [ "$running" -le 1 ] && break
  sleep 0.1
done
alive=()
quiet=0
for i in $(seq 20); do
  p=${pids[$((i - 1))]}
  if kill -0 "$p" 2>/dev/null; then
    alive+=("$p")
  else
    wait "$p"
    st=$?
    [ "$st" -eq 0 ] && grep -qx 'launcher: not shown: another copy is running' "$work/logs/twenty.$i" &&
      quiet=$((quiet + 1))
  fi
done
[ ${#alive[@]} -eq 1 ] && window=$(window_of "${alive[0]}") || window=
windows=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | wc -l)
if [ ${#alive[@]} -eq 1 ] && [ -n "$window" ] && [ "$windows" -eq 1 ] && [ "$quiet" -eq 19 ]; then
  pass "twenty at once: one window, nineteen quiet exits with the another-copy line"
else
  fail "twenty at once" "${#alive[@]} running, $windows windows, $quiet quiet exits"
fi
for p in "${alive[@]}"; do kill -9 "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
start "$work/logs/twenty.after"
if window_of "$pid" >/dev/null; then
  pass "after SIGKILL of the one, a new start shows its window"
else
  fail "after SIGKILL" "no window: $(head -c 300 "$work/logs/twenty.after")"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
# The first window on a display is where a session bus would be auto-launched.
sleep 0.3
stayed=$(leftovers "$tag")
if [ -z "$stayed" ]; then
  pass "nothing the copies started outlives them"
else
  fail "nothing the copies started outlives them" \
    "$(for p in $stayed; do tr '\0' ' ' <"/proc/$p/cmdline"; echo -n '; '; done)"
  kill -9 $stayed 2>/dev/null
fi

fi

if want inputs; then
echo "== Bad inputs"
new_case plain
run_row "no registry file, empty temporary folder" window ""

new_case installed
registry "" >"$case_dir/home/.wine/system.reg"
run_row "2009 edition in system.reg" "hidden:the 2009 edition of the suite is installed" ""

new_case truncated
registry "" | head -c -8 >"$case_dir/home/.wine/system.reg"
run_row "system.reg cut in the middle of a value" window ""

new_case garbage
head -c 65536 /dev/urandom >"$case_dir/home/.wine/system.reg"
run_row "system.reg of random bytes" window ""

new_case garbage_after_header
{ echo 'WINE REGISTRY Version 2'; echo '[Software\\Halvex\\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}] 1'
  head -c 65536 /dev/urandom; } >"$case_dir/home/.wine/system.reg"
run_row "random bytes under the 2009 key" window ""

new_case big_value
registry "\"Big\"=\"$(head -c 100000 /dev/zero | tr '\0' 'x')\"
\"BigHex\"=hex:$(head -c 100000 /dev/zero | tr '\0' 'a' | sed 's/aa/aa,/g; s/,$//')
" >"$case_dir/home/.wine/system.reg"
run_row "values of 100,000 bytes before the 2009 values" \
  "hidden:the 2009 edition of the suite is installed" ""

new_case long_name
registry "\"$(head -c 300 /dev/zero | tr '\0' 'N')\"=\"long\"
" >"$case_dir/home/.wine/system.reg"
run_row "a 300-character value name before the 2009 values (the walk stops)" window ""

new_case multi_string
registry '"Multi"=hex(7):61,00,62,00,63,00
"Single"=hex(7):61,00
"Empty"=hex(7):
' >"$case_dir/home/.wine/system.reg"
run_row "multi-strings without their closing NULs" "hidden:the 2009 edition of the suite is installed" ""

new_case registry_fifo
mkfifo "$case_dir/home/.wine/system.reg"
failed_lines=1 run_row "system.reg a FIFO: one failed line, the window shows" window ""

new_case registry_device
ln -s /dev/zero "$case_dir/home/.wine/system.reg"
failed_lines=1 run_row "system.reg a link to /dev/zero: one failed line, the window shows" window ""

new_case registry_sparse
registry "" >"$case_dir/home/.wine/system.reg"
truncate -s 2G "$case_dir/home/.wine/system.reg"
failed_lines=1 run_row "system.reg of 2 GB after the 2009 values: one failed line, the window shows" window ""

new_case registry_sparse_headless
truncate -s 2G "$case_dir/home/.wine/system.reg"
failed_lines=0 run_row "system.reg of 2 GB without a header: the window shows" window ""

new_case relative_prefix
mkdir -p "$cwd/prefix"
registry "" >"$cwd/prefix/system.reg"
row_env="WINEPREFIX=prefix" run_row "a relative WINEPREFIX is not read" window ""

if [ -n "$planted_library" ]; then
  # SDL's dynamic API would load the library named and run its entry point;
  # the library leaves a file in the case's folders when loaded.
  new_case sdl_dynamic_api
  row_env="SDL_DYNAMIC_API=$planted_library PLANTED_TRACE=$case_dir/elsewhere/planted-ran" run_row \
    "SDL_DYNAMIC_API names a library: it is not loaded" window ""
else
  echo "skip SDL_DYNAMIC_API (no planted library given)"
fi

fi

if want stderr; then
echo "== Standard error, the lock, the page opener"
new_case stderr_broken
: >"$tmpdir/HWGVer.ini"
stderr_to=broken marker_may_exist=1 run_row "standard error a broken pipe: a silenced start ends with 0" \
  "hidden:the don't-show marker" ""
new_case stderr_broken_tick
tmpdir=$case_dir/no/such/folder
stderr_to=broken run_row "standard error a broken pipe: a failed tick keeps the window" window tick-fails

new_case stderr_stalled
: >"$tmpdir/HWGVer.ini"
stderr_to=stalled marker_may_exist=1 run_row "standard error a full pipe nobody reads: a silenced start ends with 0" \
  "hidden:the don't-show marker" ""

new_case stderr_closed
registry "" >"$case_dir/home/.wine/system.reg"
stderr_to=closed run_row "standard error closed: a silenced start ends with 0" \
  "hidden:the 2009 edition of the suite is installed" ""
if [ -s "$case_dir/run/hwg2009-launcher.lock" ]; then
  fail "standard error closed: the lock file stays empty" "it holds: $(head -c 200 "$case_dir/run/hwg2009-launcher.lock")"
else
  pass "standard error closed: the lock file stays empty"
fi

if $is_root; then
  new_case lock_planted_in_tmp
  planted=/tmp/hwg2009-launcher-$(id -u).lock
  rm -f "$planted"
  as_nobody flock "$planted" sleep 60 &
  holder=$!
  for _ in $(seq 50); do [ -e "$planted" ] && break; sleep 0.1; done
  runtime="" run_row "no runtime folder, another user holds a lock in /tmp: the window shows" window ""
  kill "$holder"; wait "$holder" 2>/dev/null; rm -f "$planted"

  new_case lock_planted_in_shared_runtime
  chmod 1777 "$case_dir/run"
  chmod o+x "$work" "$case_dir"
  as_nobody flock "$case_dir/run/hwg2009-launcher.lock" sleep 60 &
  holder=$!
  for _ in $(seq 50); do [ -e "$case_dir/run/hwg2009-launcher.lock" ] && break; sleep 0.1; done
  run_row "a runtime folder others can write, another user's lock in it: the window shows" window ""
  kill "$holder"; wait "$holder" 2>/dev/null
  chmod o-x "$work"
else
  echo "skip planted locks (needs root to act as another user)"
fi

new_case page_opener
row_path="$work/bin:/usr/bin:/bin" run_row "the page opener starts in / with default signals and no bus setting" \
  window open-page

new_case opener_empty_path_entry
printf '#!/bin/sh\n: >"$OPENER_LOG.medium"\n' >"$cwd/xdg-open"
chmod 755 "$cwd/xdg-open"
row_path=":$work/bin:/usr/bin:/bin" run_row "PATH with an empty entry: the medium's xdg-open never runs" \
  window open-page
new_case opener_relative_path_entry
mkdir -p "$cwd/bin"
printf '#!/bin/sh\n: >"$OPENER_LOG.medium"\n' >"$cwd/bin/xdg-open"
chmod 755 "$cwd/bin/xdg-open"
row_path="bin:$work/bin:/usr/bin:/bin" run_row "PATH with a relative entry: the medium's xdg-open never runs" \
  window open-page

fi

if want marker; then
echo "== The marker"
new_case tmp_missing
tmpdir=$case_dir/no/such/folder
run_row "TMPDIR missing: shown, the tick fails with one line" window tick-fails

if $can_mount; then
  new_case tmp_read_only
  mount -t tmpfs -o ro,size=64k tmpfs "$tmpdir" && mounts+=("$tmpdir")
  run_row "TMPDIR read-only: shown, the tick fails with one line" window tick-fails
else
  echo "skip TMPDIR read-only (needs root to mount a read-only folder)"
fi

if $can_mount; then
  new_case tmp_full
  mount -t tmpfs -o size=64k tmpfs "$tmpdir" && mounts+=("$tmpdir")
  head -c 1M /dev/zero >"$tmpdir/filler" 2>/dev/null
  run_row "TMPDIR full: the tick fails with one line and leaves no marker" window tick-fails
else
  echo "skip TMPDIR full (needs root to mount a small folder)"
fi

if $is_root; then
  new_case marker_of_another_user
  chmod 1777 "$tmpdir"
  chmod o+x "$work" "$case_dir"
  marker_may_exist=1 run_row "a sticky shared TMPDIR: another user's marker survives a tick and an untick" \
    window untick-foreign
  chmod o-x "$work"
  new_case marker_taken_over
  marker_may_exist=1 failed_lines=1 run_row "a marker that cannot be deleted: the untick says so in one line" \
    window untick-fails
else
  echo "skip another user's marker (needs root to act as another user)"
fi

new_case tmp_deep
tmpdir=$case_dir/tmp
while [ ${#tmpdir} -le 300 ]; do tmpdir+=/deeper-and-deeper-folder; done
mkdir -p "$tmpdir"
run_row "TMPDIR of ${#tmpdir} characters: the tick writes the marker there" window tick-writes
marker_may_exist=1 run_row "TMPDIR of ${#tmpdir} characters: the marker there silences" \
  "hidden:the don't-show marker" ""

new_case marker_stale_temporaries
# What copies killed between writing and renaming left: the launcher's own
# temporary names a minute old go at the next tick; a fresh one (a copy
# writing now), a folder and other names stay.
for n in k3v9a0 b7c2d4 f0f0f0 bak; do
  case $n in f0f0f0) mkdir "$tmpdir/HWGVer.ini.$n" ;; *) echo part >"$tmpdir/HWGVer.ini.$n" ;; esac
  [ "$n" = b7c2d4 ] || touch -d '-2 minutes' "$tmpdir/HWGVer.ini.$n"
done
may_vanish="$tmpdir/HWGVer.ini.k3v9a0" run_row "a killed copy's temporary marker name: the next tick removes it" \
  window tick-writes
if [ ! -e "$tmpdir/HWGVer.ini.k3v9a0" ] && [ -e "$tmpdir/HWGVer.ini.b7c2d4" ] && [ -d "$tmpdir/HWGVer.ini.f0f0f0" ] &&
   [ -e "$tmpdir/HWGVer.ini.bak" ]; then
  pass "only the stale temporary name of the launcher's own went"
else
  fail "only the stale temporary name of the launcher's own went" "$(ls -A "$tmpdir" | tr '\n' ' ')"
fi

new_case marker_folder
mkdir "$tmpdir/HWGVer.ini"
marker_may_exist=1 run_row "the marker's path taken by a folder" "hidden:the don't-show marker" ""

new_case marker_link
echo "someone else's file" >"$case_dir/elsewhere/target"
ln -s "$case_dir/elsewhere/target" "$tmpdir/HWGVer.ini"
marker_may_exist=1 run_row "the marker's path a link to a file elsewhere" "hidden:the don't-show marker" ""

new_case marker_dangling_link
ln -s "$case_dir/elsewhere/nothing" "$tmpdir/HWGVer.ini"
marker_may_exist=1 run_row "the marker's path a link to nothing" "hidden:the don't-show marker" ""

fi

if want medium; then
if $can_mount; then
  for art in missing truncated empty fifo huge polyglot scans scan-gap png-text png-tail; do
    new_case "medium_$art"
    mount -t tmpfs -o size=20m tmpfs "$cwd" && mounts+=("$cwd")
    mkdir -p "$cwd/Lumar"
    src=$(dirname "$0")/../../art/medium/Lumar
    case $art in
      truncated) head -c 700 "$src/Clk11.jpg" >"$cwd/Lumar/Clk11.jpg"; head -c 700 "$src/Btn11.jpg" >"$cwd/Lumar/Btn11.jpg" ;;
      empty) : >"$cwd/Lumar/Clk11.jpg"; : >"$cwd/Lumar/Btn11.jpg" ;;
      fifo) mkfifo "$cwd/Lumar/Clk11.jpg" "$cwd/Lumar/Btn11.jpg" ;;
      # A JPEG header of 257 x 257 before an SVG of 12,000 x 12,000; a
      # progressive 4096 x 4096 JPEG of 8,000 scans (seconds per decode).
      polyglot) python3 "$here/hostile_picture.py" polyglot "$cwd/Lumar/Clk11.jpg"; cp "$src/Btn11.jpg" "$cwd/Lumar/" ;;
      scans) python3 "$here/hostile_picture.py" scans "$cwd/Lumar/Clk11.jpg" 8000; cp "$src/Btn11.jpg" "$cwd/Lumar/" ;;
      # The same with 1,100 scans behind a zero byte that libjpeg skips; PNGs
      # within the size limits that inflate to gigabytes: text chunks before
      # the picture, or zeros after its rows (about 16 MB each).
      scan-gap) python3 "$here/hostile_picture.py" scan-gap "$cwd/Lumar/Clk11.jpg" 1100; cp "$src/Btn11.jpg" "$cwd/Lumar/" ;;
      png-text|png-tail) python3 "$here/hostile_picture.py" "$art" "$cwd/Lumar/Clk11.jpg"; cp "$src/Btn11.jpg" "$cwd/Lumar/" ;;
      huge)
        # The real pictures with 30,000 x 30,000 pixels written in their frame header.
        for f in Clk11 Btn11; do
          python3 -c 'import sys
data = bytearray(open(sys.argv[1], "rb").read())
i = 2
while data[i + 1] not in (0xC0, 0xC1, 0xC2): i += 2 + int.from_bytes(data[i + 2:i + 4], "big")
data[i + 5:i + 9] = (30000).to_bytes(2, "big") * 2
open(sys.argv[2], "wb").write(data)' "$src/$f.jpg" "$cwd/Lumar/$f.jpg"
        done
        ;;
    esac
    run_row "art on the medium $art: the exit button's art is read and the window still answers" \
      window exit-art
  done
else
  echo "skip art on the medium (needs root to mount a medium)"
fi

fi

if want sockets; then
echo "== Wayland sockets that do not answer as a compositor"
# Servers on Unix sockets that stay silent, close at once or send garbage,
# and weston without a seat, each reached under every spelling that leads
# SDL to Wayland: named (in any case, or first in a list), or with DISPLAY
# empty, unset or naming no server. Each start ends within 5 s with one
# line and status 1, the lock free, nothing left running.
sockets=$work/sockets
mkdir -p "$sockets"
chmod 700 "$sockets"
for mode in silent close garbage; do python3 "$here/hostile_socket.py" "$mode" "$sockets/$mode" & done
kinds="silent close garbage"
if command -v weston >/dev/null; then
  XDG_RUNTIME_DIR=$sockets weston --backend=headless-backend.so --socket=seatless --idle-time=0 \
    >"$work/logs/weston.log" 2>&1 &
  kinds+=" seatless"
else
  echo "skip the seatless compositor (needs weston)"
fi
for _ in $(seq 100); do
  ready=true
  for kind in $kinds; do [ -S "$sockets/$kind" ] || ready=false; done
  $ready && break
  sleep 0.1
done
no_server=37
while [ -e "/tmp/.X11-unix/X$no_server" ] || [ -e "/tmp/.X$no_server-lock" ]; do no_server=$((no_server + 1)); done
for kind in $kinds; do
  for spelling in "unset|" "unset|SDL_VIDEODRIVER=Wayland" "unset|SDL_VIDEODRIVER=WAYLAND" \
                  "x|SDL_VIDEODRIVER=wayland,x11" "empty|" "none|"; do
    display=${spelling%%|*}
    driver=${spelling#*|}
    new_case "wayland_${kind}_${display}_${driver#SDL_VIDEODRIVER=}"
    case $display in
      unset) row_display=unset ;;
      empty) row_display= ;;
      none) row_display=:$no_server ;;
      x) unset row_display ;;
    esac
    row_env="WAYLAND_DISPLAY=$sockets/$kind $driver" run_row \
      "Wayland socket $kind, DISPLAY $display${driver:+, $driver}: one line, status 1" \
      "failed:cannot open the display" ""
    unset row_display
  done
done
# An X server that takes the connection and closes it: SDL's X11 driver
# fails, and SDL must not go on to the compositor behind it, even when the
# user's own driver list names Wayland after X11.
if [[ " $kinds " == *" seatless "* ]]; then
  fake_x=$no_server
  while [ -e "/tmp/.X11-unix/X$fake_x" ] || [ -e "/tmp/.X$fake_x-lock" ] ||
        grep -q "@/tmp/.X11-unix/X$fake_x\$" /proc/net/unix; do fake_x=$((fake_x + 1)); done
  python3 "$here/hostile_socket.py" close "@/tmp/.X11-unix/X$fake_x" &
  for _ in $(seq 50); do grep -q "@/tmp/.X11-unix/X$fake_x\$" /proc/net/unix && break; sleep 0.1; done
  for driver in "" SDL_VIDEODRIVER=x11,wayland; do
    new_case "wayland_behind_a_closing_x_server_${driver#SDL_VIDEODRIVER=}"
    row_display=:$fake_x row_env="WAYLAND_DISPLAY=$sockets/seatless $driver" run_row \
      "an X server that closes at once before a seatless compositor${driver:+, $driver}: one line, status 1" \
      "failed:cannot open the display" ""
    unset row_display
  done
fi
# With no runtime folder a compositor's name leads nowhere; libwayland's own
# complaint about it stays off standard error.
new_case wayland_no_runtime_folder
runtime="" row_display=unset row_env="WAYLAND_DISPLAY=seatless" run_row \
  "a compositor's name and no runtime folder: one line, status 1" "failed:cannot open the display" ""
fi

if want silent; then
echo "== Displays that fall silent while SDL opens them"
# Silent while SDL opens the display: an X server that takes the connection
# and never answers, and a compositor that answers the launcher's seat
# check, then nothing more. The deadline on the whole opening ends the run;
# the lock is free again.
silent_sockets=$work/silent-sockets
mkdir -p "$silent_sockets"
chmod 700 "$silent_sockets"
silent_x=37
while [ -e "/tmp/.X11-unix/X$silent_x" ] || [ -e "/tmp/.X$silent_x-lock" ] ||
      grep -q "@/tmp/.X11-unix/X$silent_x\$" /proc/net/unix; do
  silent_x=$((silent_x + 1))
done
python3 "$here/hostile_socket.py" silent "@/tmp/.X11-unix/X$silent_x" &
for _ in $(seq 50); do grep -q "@/tmp/.X11-unix/X$silent_x\$" /proc/net/unix && break; sleep 0.1; done
new_case x_server_silent
row_display=:$silent_x run_row "an X server that never answers: one line, status 1, the lock free" \
  "failed:cannot open the display: the display server does not answer" ""
unset row_display
python3 "$here/hostile_socket.py" seat-once "$silent_sockets/seat-once" &
for _ in $(seq 50); do [ -S "$silent_sockets/seat-once" ] && break; sleep 0.1; done
new_case wayland_silent_after_the_seat_check
row_display=unset row_env="WAYLAND_DISPLAY=$silent_sockets/seat-once" run_row \
  "a compositor silent after the seat check: one line, status 1, the lock free" \
  "failed:cannot open the display: the display server does not answer" ""
unset row_display
fi

if want buses; then
echo "== Buses that do not answer"
# The accessibility bus named, or handed out by the session's accessibility
# service, being a silent or a garbage socket, or a bus daemon that was
# stopped; the session bus itself silent, stopped, or only to be
# auto-launched. The window shows, keeps answering (Escape ends it) and
# says nothing; nothing is left running.
buses=$work/buses
mkdir -p "$buses"
[ -S "${sockets:-}/silent" ] || {
  sockets=$work/sockets
  mkdir -p "$sockets"
  for mode in silent garbage; do python3 "$here/hostile_socket.py" "$mode" "$sockets/$mode" & done
  for _ in $(seq 50); do [ -S "$sockets/silent" ] && [ -S "$sockets/garbage" ] && break; sleep 0.1; done
}
start_bus() {  # NAME: a private bus daemon; sets bus_pid
  dbus-daemon --session --nofork --address="unix:path=$buses/$1" >/dev/null 2>&1 &
  bus_pid=$!
  for _ in $(seq 50); do [ -S "$buses/$1" ] && break; sleep 0.1; done
}
if command -v dbus-daemon >/dev/null; then
  start_bus stopped
  kill -STOP "$bus_pid"
  stopped_pid=$bus_pid
  start_bus session
  session_pid=$bus_pid
  for bus_row in "named silent|AT_SPI_BUS_ADDRESS=unix:path=$sockets/silent" \
             "named garbage|AT_SPI_BUS_ADDRESS=unix:path=$sockets/garbage" \
             "named, its daemon stopped|AT_SPI_BUS_ADDRESS=unix:path=$buses/stopped" \
             "the session bus silent|DBUS_SESSION_BUS_ADDRESS=unix:path=$sockets/silent" \
             "the session bus's daemon stopped|DBUS_SESSION_BUS_ADDRESS=unix:path=$buses/stopped" \
             "the session bus only to be auto-launched|DBUS_SESSION_BUS_ADDRESS=autolaunch:" \
             "named only to be auto-launched|AT_SPI_BUS_ADDRESS=autolaunch:" \
             "the session bus a program that never answers|DBUS_SESSION_BUS_ADDRESS=unixexec:path=/bin/sleep,argv0=sleep,argv1=30" \
             "named as a program that never answers|AT_SPI_BUS_ADDRESS=unixexec:path=/bin/sleep,argv0=sleep,argv1=30" \
             "handed out by the session as silent|fake:$sockets/silent" \
             "handed out by the session as garbage|fake:$sockets/garbage"; do
    what=${bus_row%%|*}
    env_words=${bus_row#*|}
    fake=
    if [ "${env_words#fake:}" != "$env_words" ]; then
      [ -n "$fake_a11y_bus" ] || { echo "skip $what (no fake accessibility service given)"; continue; }
      DBUS_SESSION_BUS_ADDRESS="unix:path=$buses/session" "$fake_a11y_bus" "unix:path=${env_words#fake:}" \
        >"$work/logs/fake.out" 2>&1 &
      fake=$!
      for _ in $(seq 50); do grep -q ready "$work/logs/fake.out" && break; sleep 0.1; done
      env_words="DBUS_SESSION_BUS_ADDRESS=unix:path=$buses/session"
    fi
    new_case "bus_$(echo "$what" | tr -c 'a-z\n' _)"
    row_env=$env_words failed_lines=0 quiet_stderr=1 run_row "accessibility or session bus $what: the window answers" \
      window escape
    [ -n "$fake" ] && { kill "$fake"; wait "$fake" 2>/dev/null; }
  done
  kill -CONT "$stopped_pid"
  kill "$stopped_pid" "$session_pid"
  wait "$stopped_pid" "$session_pid" 2>/dev/null
else
  echo "skip buses (needs dbus-daemon)"
fi
fi

if want refusals; then
echo "== System calls refused"
if [ -z "$refuse_syscall" ]; then
  echo "skip refused system calls (no refuse_syscall given)"
else
  # On Wayland: weston nested on the test's Xvfb, with a seat. Mesa's
  # software EGL shares its frames through memfd_create.
  if command -v weston >/dev/null; then
    seated=$work/seated
    mkdir -p "$seated"
    chmod 700 "$seated"
    XDG_RUNTIME_DIR=$seated weston --backend=x11-backend.so --width=800 --height=600 --socket=seated \
      --idle-time=0 >"$work/logs/weston-seated.log" 2>&1 &
    for _ in $(seq 100); do [ -S "$seated/seated" ] && break; sleep 0.1; done
    sleep 1
    for refusal in EPERM ENOSYS; do
      new_case "memfd_$refusal"
      row_display=unset row_wrap="$refuse_syscall memfd_create $refusal" row_env="WAYLAND_DISPLAY=$seated/seated" \
        run_row "memfd_create refused ($refusal) on Wayland: one line, status 1" \
        "failed:cannot open the display: the system refuses memfd_create" ""
      unset row_display
    done
  else
    echo "skip memfd_create refused (needs weston)"
  fi
  new_case getrandom_eperm
  row_wrap="$refuse_syscall getrandom EPERM" run_row "getrandom refused (EPERM): the tick writes the marker" \
    window tick-writes
  if $can_mount; then
    # /dev/urandom a FIFO, in a mount namespace of the row's own.
    mkfifo "$work/urandom-fifo"
    printf '#!/bin/sh\nexec unshare -m --propagation private sh -c '"'"'mount --bind "$0" /dev/urandom && exec "$@"'"'"' %s "$@"\n' \
      "$work/urandom-fifo" >"$work/with-fifo-urandom"
    chmod 755 "$work/with-fifo-urandom"
    new_case getrandom_enosys_fifo
    row_wrap="$work/with-fifo-urandom $refuse_syscall getrandom ENOSYS" run_row \
      "getrandom missing (ENOSYS), /dev/urandom a FIFO: the tick fails in one line, the window answers" \
      window tick-fails
  else
    echo "skip /dev/urandom a FIFO (needs root to mount over it)"
  fi
fi
fi

if want lock; then
echo "== The lock where its folder or name is not as expected"
# A second copy must still see the first: with no runtime folder and a
# cache folder the user's group may write to, or with a FIFO, a folder or a
# dangling link at the lock's name.
for lock_case in cache_group_writable fifo folder dangling_link; do
  new_case "lock_$lock_case"
  lock_runtime=$case_dir/run
  case $lock_case in
    cache_group_writable) lock_runtime=; chmod 775 "$case_dir/home/.cache" ;;
    fifo) mkfifo "$case_dir/run/hwg2009-launcher.lock" ;;
    folder) mkdir "$case_dir/run/hwg2009-launcher.lock" ;;
    dangling_link) ln -s "$case_dir/elsewhere/nothing" "$case_dir/run/hwg2009-launcher.lock" ;;
  esac
  row=$((row + 1))
  runtime=$lock_runtime start "$work/logs/lock_$lock_case.first"
  first=$pid
  first_tag=$tag
  problems=
  if window_of "$first" >/dev/null; then
    row=$((row + 1))
    runtime=$lock_runtime start "$work/logs/lock_$lock_case.second"
    ended "$pid"
    [ "$status" = running ] && { kill -9 "$pid"; wait "$pid" 2>/dev/null; }
    [ "$status" = 0 ] || problems+=" second copy: exit status $status;"
    grep -qx 'launcher: not shown: another copy is running' "$work/logs/lock_$lock_case.second" ||
      problems+=" the second copy did not see the first: $(head -c 200 "$work/logs/lock_$lock_case.second");"
    [ -s "$work/logs/lock_$lock_case.first" ] && problems+=" the first wrote: $(head -c 200 "$work/logs/lock_$lock_case.first");"
  else
    problems+=" no first window;"
  fi
  kill "$first" 2>/dev/null
  wait "$first" 2>/dev/null
  [ -e "$case_dir/elsewhere/nothing" ] && problems+=" the link was followed;"
  sleep 0.3
  stayed="$(leftovers "$first_tag") $(leftovers "$tag")"
  [ -z "${stayed// /}" ] || { problems+=" outlived by $stayed;"; kill -9 $stayed 2>/dev/null; }
  if [ -z "$problems" ]; then pass "lock $lock_case: a second copy sees the first"; else fail "lock $lock_case" "$problems"; fi
done
fi

if want closing; then
echo "== Closing the window just after it appears, under a window manager"
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  new_case quick_close
  closes=50
  bad=()
  for i in $(seq $closes); do
    err=$work/logs/quick_close.$i.err
    row=$((row + 1))
    start "$err"
    if ! window=$(window_of "$pid"); then
      ended "$pid"
      bad+=("$i: no window (exit $status)")
      continue
    fi
    sleep "0.$((RANDOM % 6))"
    xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null
    ended "$pid"
    [ "$status" = running ] && { kill -9 "$pid"; wait "$pid" 2>/dev/null; }
    [ "$status" = 0 ] || bad+=("$i: exit $status: $(grep -m1 'X Error\|Major opcode' "$err")")
    stayed=$(leftovers "$tag")
    [ -z "$stayed" ] || { bad+=("$i: outlived by $stayed"); kill -9 $stayed 2>/dev/null; }
  done
  if [ ${#bad[@]} -eq 0 ]; then
    pass "$closes closes within half a second of the window appearing: all exit 0"
  else
    fail "quick closes" "${#bad[@]} of $closes: ${bad[*]:0:3}"
  fi
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
else
  echo "skip quick closes (needs openbox)"
fi

fi

echo "stress: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
