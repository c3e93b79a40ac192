#!/usr/bin/env bash
# The Linux program's start-up gate over a real Wine prefix: values written by
# Wine's own reg.exe, read back from the prefix's system.reg.
#   wine_prefix_gate.sh LAUNCHER
set -euo pipefail
launcher=$(realpath "$1")
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$work TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
display=""
cleanup() {
    [ -n "${shown:-}" ] && kill "$shown" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for n in $(seq 120 160); do
    [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
wineboot -i >/dev/null 2>&1
wineserver -w

passed=0 failed=0
check() { if [ "$1" = ok ]; then passed=$((passed + 1)); echo "PASS $2"; else failed=$((failed + 1)); echo "FAIL $2: $3"; fi; }

reg() { wine reg add "$@" /f >/dev/null; wineserver -w; }
reg 'HKLM\Software\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}' /v PRODUCTNAME /t REG_SZ /d "Halvex Web Guard"
reg 'HKLM\Software\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}' /v PRODUCTVERSION /t REG_SZ /d "16.0.0.120"

# Only the 2009 edition: the program ends by itself, says why, shows nothing.
if timeout 10 "$launcher" 2>"$work/err"; then
    if grep -q '^launcher: not shown: .*2009' "$work/err"; then
        check ok only_2009_ends_unseen
    else
        check fail only_2009_ends_unseen "no report line: $(cat "$work/err")"
    fi
else
    check fail only_2009_ends_unseen "did not end by itself (status $?)"
fi

# The 2008 edition as well: the window is shown.
reg 'HKLM\Software\Orvanta\HWGOEM' /v version /t REG_SZ /d "15.0.1"
"$launcher" 2>"$work/err" &
shown=$!
if timeout 10 xdotool search --sync --onlyvisible --name "Halvex Web Guard 2009" >/dev/null; then
    check ok both_editions_show_the_window
else
    check fail both_editions_show_the_window "no window: $(cat "$work/err")"
fi
echo "wine-prefix-gate: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
