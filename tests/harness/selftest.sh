#!/usr/bin/env bash
# The harness judged by scripts of its own: the verdicts and exit statuses,
# named checks, deadlines, one case run alone, and that nothing a case
# started outlives it (a process that left its group, an X server).
set -uo pipefail
lib=$(cd "$(dirname "$0")" && pwd)/harness.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
not_ok() { echo "not ok: $*"; failed=$((failed + 1)); }

# script NAME ROWS: a test script over the harness with these rows.
script() {
    {
        echo "source '$lib'"
        echo 'h_begin selftest "$@"'
        cat
        echo 'h_finish'
    } >"$work/$1.sh"
}

# run NAME [CASE...]: sets OUT and RC.
run() {
    local name=$1
    shift
    OUT=$(TMPDIR=$work H_DEADLINE=${DEADLINE:-60} bash "$work/$name.sh" "$@" 2>&1)
    RC=$?
}

expect() {  # expect WHAT RC LINE...: the status and lines of OUT
    local what=$1 rc=$2 line
    shift 2
    [[ $RC == "$rc" ]] || not_ok "$what: exit status $RC, not $rc: $OUT"
    for line in "$@"; do grep -qxF -- "$line" <<<"$OUT" || not_ok "$what: no line '$line' in: $OUT"; done
}

script mixed <<'EOF_ROWS'
good() { return 0; }
bad() { fail "because"; }
absent() { skip "not here"; }
checks() { h_check "one" true; h_check "two" false; h_check "three" false; }
h_case good_one good
h_case bad_one bad
h_case absent_one absent
h_case checks_one checks
EOF_ROWS
run mixed
expect "all cases" 1 "PASS good_one" "FAIL bad_one: because" "SKIP absent_one: not here" \
    "FAIL checks_one: failed checks: two; three" "    ok: one" "    not ok: two" \
    "selftest: 1 passed, 2 failed, 1 skipped"
run mixed good_one
expect "one case alone" 0 "PASS good_one" "selftest: 1 passed, 0 failed, 0 skipped"
grep -q bad_one <<<"$OUT" && not_ok "one case alone: another case ran: $OUT"
run mixed absent_one
expect "only skipped" 77 "SKIP absent_one: not here"
run mixed no_such_case
expect "an unknown case" 2 "selftest: no such case: no_such_case"

# A case past its deadline fails and ends; what it started ends with it,
# including a process in a session of its own that only the marker names.
script leftovers <<'EOF_ROWS'
hang() { sleep 3001 & setsid sleep 3002 & sleep 3003; }
h_case hang hang
EOF_ROWS
DEADLINE=2 run leftovers
expect "a deadline" 1 "FAIL hang: still running after its deadline of 2 s"
left=$(grep -lzE "^HARNESS_CASE=$work/" /proc/[0-9]*/environ 2>/dev/null)
[[ -z $left ]] && pgrep -f '^sleep 300[123]$' >/dev/null && left=$(pgrep -af '^sleep 300[123]$')
[[ -z $left ]] || not_ok "what a case started outlived it: $left"

# An X server of the case's own, chosen by the server, ends with the case.
if command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null; then
    script xserver <<EOF_ROWS
server() { h_xvfb 320x240 || fail "no server"; echo "\$XVFB_PID" >"$work/server"; xdpyinfo >/dev/null || fail "no answer"; }
h_case server server
EOF_ROWS
    run xserver
    expect "an X server" 0 "PASS server"
    # By its process: the display number may be taken at once by a server of a test beside this one.
    server=$(cat "$work/server" 2>/dev/null)
    [[ -n $server ]] || not_ok "the case's X server was not started"
    [[ -n $server && $(cat "/proc/$server/cmdline" 2>/dev/null | tr '\0' ' ') == Xvfb* ]] &&
        not_ok "the case's X server (pid $server) outlived it"
fi

((failed == 0)) && echo "harness selftest: all well"
((failed == 0))
