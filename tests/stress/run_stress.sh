#!/usr/bin/env bash
# Robustness of the real Linux program under Xvfb:
#   - twenty copies started at once: one window, nineteen quiet exits, and
#     a new start after the one is killed shows a window again;
#   - a table of bad inputs (registry file, temporary folder, marker, art on
#     the medium): no run dies of a signal, a window that should show shows
#     and stays, a start that should stay hidden ends with its reason, and
#     no file outside the marker is created, changed or removed.
#
#   tests/stress/run_stress.sh LAUNCHER
#
# Needs Xvfb and xdotool. Rows that need a mounted file system (a read-only
# temporary folder, art on a medium) are skipped unless run as root.
# Prints "stress: N passed, M failed".
set -uo pipefail
launcher=$(realpath "$1")
caption='^Halvex Web Guard 2009$'
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (packages xvfb, xdotool)" >&2; exit 1; }
done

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
mkdir -p "$work/logs"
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
  mkdir -p "$case_dir/home/.wine" "$case_dir/tmp" "$case_dir/run" "$case_dir/elsewhere" "$case_dir/cwd"
  chmod 700 "$case_dir/run"
  tmpdir=$case_dir/tmp
  cwd=$case_dir/cwd
}

# Starts the program in the case's folders with a clean environment.
start() {  # out-file
  (cd "$cwd" && exec env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$case_dir/home" \
     TMPDIR="$tmpdir" XDG_RUNTIME_DIR="$case_dir/run" LC_ALL=C "$launcher" 2>"$1" >/dev/null) &
  pid=$!
}

snapshot() {  # every entry under the case's folders but the lock
  find "$case_dir" "$tmpdir" -path "$case_dir/run" -prune -o -printf '%p %s %T@ %m\n' 2>/dev/null | sort -u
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

# One row. expect: "window", or "hidden:TEXT" (exit 0, TEXT in its line).
# action after the window showed: "" or "tick-fails" (one failed line) or
# "tick-writes" (the marker is written). marker_changes: the marker's path
# may differ in the snapshot.
run_row() {  # name expect action
  local name=$1 expect=$2 action=$3
  local err=$work/logs/$(basename "$case_dir").$((++row)).err before after problems="" window
  before=$(snapshot)
  start "$err"
  if [ "$expect" = window ]; then
    if ! window=$(window_of "$pid"); then
      ended "$pid"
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
        [ "$(grep -c '^launcher: failed:' "$err")" -eq 1 ] || problems+=" not one failed line after the tick;"
        kill -0 "$pid" 2>/dev/null || problems+=" ended after the tick;"
        ;;
      tick-writes)
        click_tick "$window"
        [ "$(cat "$tmpdir/HWGVer.ini" 2>/dev/null)" = $'HWG2009\r' ] || problems+=" marker not written;"
        kill -0 "$pid" 2>/dev/null || problems+=" ended after the tick;"
        ;;
    esac
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  else
    ended "$pid"
    [ "$status" = 0 ] || problems+=" exit status $status;"
    grep -qF "launcher: not shown: ${expect#hidden:}" "$err" || problems+=" no line '${expect#hidden:}';"
  fi
  grep -q -E 'AddressSanitizer|runtime error|terminate called' "$err" && problems+=" sanitizer or C++ runtime report;"
  after=$(snapshot)
  local changed
  changed=$(diff <(echo "$before") <(echo "$after") | sed -n 's/^[<>] //p' | cut -d' ' -f1 | sort -u |
            grep -v -x -F "$tmpdir/HWGVer.ini")
  # Writing the marker changes its folder's time.
  [ "$action" = tick-writes ] && changed=$(echo "$changed" | grep -v -x -F "$tmpdir")
  [ "$action" = tick-writes ] || [ ! -e "$tmpdir/HWGVer.ini" ] || [ -n "${marker_may_exist:-}" ] ||
    problems+=" a marker appeared;"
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

new_case tmp_deep
tmpdir=$case_dir/tmp
while [ ${#tmpdir} -le 300 ]; do tmpdir+=/deeper-and-deeper-folder; done
mkdir -p "$tmpdir"
run_row "TMPDIR of ${#tmpdir} characters: the tick writes the marker there" window tick-writes
marker_may_exist=1 run_row "TMPDIR of ${#tmpdir} characters: the marker there silences" \
  "hidden:the don't-show marker" ""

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

if $can_mount; then
  for art in missing truncated empty; do
    new_case "medium_$art"
    mount -t tmpfs -o size=1m tmpfs "$cwd" && mounts+=("$cwd")
    mkdir -p "$cwd/Lumar"
    src=$(dirname "$0")/../../art/medium/Lumar
    case $art in
      truncated) head -c 700 "$src/Clk11.jpg" >"$cwd/Lumar/Clk11.jpg"; head -c 700 "$src/Btn11.jpg" >"$cwd/Lumar/Btn11.jpg" ;;
      empty) : >"$cwd/Lumar/Clk11.jpg"; : >"$cwd/Lumar/Btn11.jpg" ;;
    esac
    run_row "art on the medium $art" window ""
  done
else
  echo "skip art on the medium (needs root to mount a medium)"
fi

echo "stress: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
