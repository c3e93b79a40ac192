# shellcheck shell=bash
# The end-to-end harness. A test script sources this file, gives each case a
# row `h_case NAME COMMAND...` (CMake reads those rows to register one CTest
# test per case) and ends with h_finish:
#
#   source tests/harness/harness.sh
#   h_begin linux-e2e "$@"        # the arguments left after the script's own
#   h_case window_place on_screen 1024x768 case_window_place 193 145
#   h_finish
#
# Each selected case runs in a subshell of its own process group, in a folder
# of its own ($CASE_DIR, mode 700), with HARNESS_CASE=$CASE_DIR in its
# environment: whatever it starts (servers, buses, the programs under test)
# carries the marker, and is swept with its mounts when the case ends, however
# it ends. A case that outlives its deadline is ended and fails.
#
# A case ends with `fail WHY` (exit 1), `skip WHY` (exit 77) or by returning
# 0; h_check records a named check that fails without ending the case.
# Prints "PASS name", "FAIL name: why" or "SKIP name: why" per case and closes
# with "TAG: N passed, N failed, N skipped". The exit status is 1 when a case
# failed, 77 (CTest's SKIP_RETURN_CODE) when every selected case was skipped,
# 2 when a selected case does not exist, else 0.
#
#   KEEP_E2E_SCRATCH=1   keeps the run's folder for a look
#   H_DEADLINE=SECONDS   a case's deadline (default 180)

H_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wait.sh
source "$H_LIB/wait.sh"
# shellcheck source=sweep.sh
source "$H_LIB/sweep.sh"
# shellcheck source=servers.sh
source "$H_LIB/servers.sh"

# h_begin TAG [CASE...]: the run's folder, and the cases asked for (none: all).
h_begin() {
    H_TAG=$1
    shift
    H_WANTED=("$@")
    local want
    for want in "${H_WANTED[@]}"; do
        h_list "$0" | grep -qxF -- "$want" || { echo "$H_TAG: no such case: $want" >&2; exit 2; }
    done
    declare -gA H_SEEN=()
    H_PASSED=0 H_FAILED=0 H_SKIPPED=0
    H_STARTED=$(date +%s)
    H_RUN_PID=$BASHPID
    H_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/$H_TAG.XXXXXX") || { echo "$H_TAG: no scratch folder" >&2; exit 2; }
    chmod 700 "$H_ROOT"
    trap h_end_run EXIT
    trap 'exit 130' INT TERM
}

h_end_run() {
    # Only the run's own shell: a subshell signalled before it dropped this
    # trap must not sweep the run.
    [[ $BASHPID == "$H_RUN_PID" ]] || return 0
    h_sweep_marked "^HARNESS_CASE=$H_ROOT/"
    h_sweep_mounts "$H_ROOT/"
    [[ ${KEEP_E2E_SCRATCH:-0} == 1 ]] && echo "$H_TAG: scratch kept in $H_ROOT" || rm -rf "$H_ROOT"
}

h_selected() {
    ((${#H_WANTED[@]} == 0)) && return 0
    local want
    for want in "${H_WANTED[@]}"; do [[ $want == "$1" ]] && return 0; done
    return 1
}

# h_case NAME COMMAND...: runs COMMAND as the case NAME when it is selected.
h_case() {
    local name=$1
    shift
    [[ -z ${H_SEEN[$name]:-} ]] || { echo "$H_TAG: two cases are called $name" >&2; exit 2; }
    H_SEEN[$name]=1
    h_selected "$name" || return 0
    CASE_DIR=$H_ROOT/$name
    mkdir -m 700 "$CASE_DIR"
    local log=$CASE_DIR.log deadline=${H_DEADLINE:-180}
    # Job control puts the case in a process group of its own.
    set -m
    (
        trap - EXIT INT TERM
        set +m
        export HARNESS_CASE=$CASE_DIR
        cd "$CASE_DIR" || exit 1
        "$@"
    ) >"$log" 2>&1 </dev/null &
    local pid=$!
    set +m
    # The runner itself keeps the deadline: a watchdog of its own would be a
    # subshell that a signal can reach before it has dropped the run's traps.
    local end_ms=$(($(now_ms) + deadline * 1000))
    while alive "$pid"; do
        if (($(now_ms) > end_ms)); then
            : >"$CASE_DIR/deadline"
            h_sweep_group "$pid"
            break
        fi
        sleep 0.1
    done
    wait "$pid"
    local rc=$?
    h_sweep_group "$pid"
    h_sweep_marked "^HARNESS_CASE=$CASE_DIR\$"
    h_sweep_mounts "$CASE_DIR/"
    cat "$CASE_DIR/checks" 2>/dev/null
    local why
    why=$(cat "$CASE_DIR/why" 2>/dev/null)
    [[ -f $CASE_DIR/deadline ]] && rc=1 why="still running after its deadline of $deadline s"
    if [[ $rc == 0 && -s $CASE_DIR/failed-checks ]]; then
        rc=1 why="failed checks: $(paste -sd ';' "$CASE_DIR/failed-checks" | sed 's/;/; /g')"
    fi
    case $rc in
        0) H_PASSED=$((H_PASSED + 1)); echo "PASS $name" ;;
        77) H_SKIPPED=$((H_SKIPPED + 1)); echo "SKIP $name: ${why:-no reason given}" ;;
        *)
            H_FAILED=$((H_FAILED + 1))
            echo "FAIL $name: ${why:-exit status $rc}"
            # The end of the case's log: under CTest the folder is gone afterwards.
            tail -n 15 "$log" 2>/dev/null | sed 's/^/    | /'
            ;;
    esac
}

# h_finish: the closing line and the exit status.
h_finish() {
    local want missing=()
    for want in "${H_WANTED[@]}"; do [[ -n ${H_SEEN[$want]:-} ]] || missing+=("$want"); done
    if ((${#missing[@]})); then
        echo "$H_TAG: no such case: ${missing[*]}" >&2
        exit 2
    fi
    echo "$H_TAG: $(($(date +%s) - H_STARTED)) s"
    echo "$H_TAG: $H_PASSED passed, $H_FAILED failed, $H_SKIPPED skipped"
    ((H_FAILED == 0)) || exit 1
    ((H_PASSED == 0 && H_SKIPPED > 0)) && exit 77
    exit 0
}

# h_list: the cases' names, one a line (the rows of the script, not run).
h_list() { grep -oE '^h_case [A-Za-z0-9_]+' "$1" | cut -d' ' -f2; }

# --- Inside a case ----------------------------------------------------------------

fail() { printf '%s\n' "$*" >"$CASE_DIR/why"; exit 1; }
skip() { printf '%s\n' "$*" >"$CASE_DIR/why"; exit 77; }

# h_check NAME COMMAND...: a named check within a case; a failure is recorded
# (the case then fails) and the case goes on.
h_check() {
    local name=$1
    shift
    if "$@"; then
        echo "    ok: $name" >>"$CASE_DIR/checks"
    else
        echo "    not ok: $name" >>"$CASE_DIR/checks"
        printf '%s\n' "$name" >>"$CASE_DIR/failed-checks"
    fi
}
# h_not_ok NAME: a check that could not even be made.
h_not_ok() { h_check "$1" false; }
