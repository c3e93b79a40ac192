#!/usr/bin/env bash
# The Linux program's start-up gate over a real Wine prefix: values written by
# Wine's own reg.exe, read back from the prefix's system.reg. Each case has
# a prefix of its own (tests/harness/harness.sh), a copy of the template the
# fixture e2e.wine.prefix makes (tests/e2e/win32/make_wine_template.sh).
#   wine_prefix_gate.sh LAUNCHER WINE_TEMPLATE_DIR [CASE...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../harness/harness.sh
source "$here/../../harness/harness.sh"

[[ $# -ge 2 && -x $1 ]] || { echo "usage: $0 LAUNCHER WINE_TEMPLATE_DIR [CASE...]" >&2; exit 2; }
launcher=$(realpath "$1")
template=$(realpath -m "$2")
for tool in wine wineserver Xvfb xdpyinfo xdotool; do
    command -v "$tool" >/dev/null || { echo "wine-prefix-gate: $tool is missing" >&2; exit 2; }
done
h_begin wine-prefix-gate "${@:3}"

reg() { wine reg add "$@" /f >/dev/null || fail "reg add $1 failed"; wineserver -w; }

# prefix_with_2009: a prefix of the case's own, on an X server of its own,
# holding the 2009 edition's keys.
prefix_with_2009() {
    export WINEPREFIX=$CASE_DIR/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export HOME=$CASE_DIR TMPDIR=$CASE_DIR/tmp XDG_RUNTIME_DIR=$CASE_DIR/run
    mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    h_xvfb 1024x768 || fail "no Xvfb could be started"
    [[ -f $template/done ]] || fail "no template prefix in $template (the fixture e2e.wine.prefix makes it)"
    cp -a "$template/prefix" "$WINEPREFIX" || fail "the template prefix cannot be copied"
    trap 'wineserver -k 2>/dev/null' EXIT
    reg 'HKLM\Software\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}' /v PRODUCTNAME /t REG_SZ /d "Halvex Web Guard"
    reg 'HKLM\Software\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}' /v PRODUCTVERSION /t REG_SZ /d "16.0.0.120"
}

# Only the 2009 edition: the program ends by itself, says why, shows nothing.
case_only_2009() {
    prefix_with_2009
    timeout 10 "$launcher" 2>"$CASE_DIR/err" || fail "did not end by itself (status $?)"
    grep -q '^launcher: not shown: .*2009' "$CASE_DIR/err" || fail "no report line: $(cat "$CASE_DIR/err")"
}

# The 2008 edition as well: the window is shown.
case_both_editions() {
    prefix_with_2009
    reg 'HKLM\Software\Orvanta\HWGOEM' /v version /t REG_SZ /d "15.0.1"
    "$launcher" 2>"$CASE_DIR/err" &
    timeout 10 xdotool search --sync --onlyvisible --name "Halvex Web Guard 2009" >/dev/null ||
        fail "no window: $(cat "$CASE_DIR/err")"
}

h_case only_2009_ends_unseen case_only_2009
h_case both_editions_show_the_window case_both_editions

h_finish
