# shellcheck shell=bash disable=SC2034  # EXIT_STATUS is read by the caller
# Waiting for a condition with a deadline, never for a fixed time alone.

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# poll SECONDS COMMAND...: runs COMMAND until it succeeds or time runs out.
poll() {
    local end_ms=$(($(now_ms) + $1 * 1000))
    shift
    while true; do
        "$@" && return 0
        (($(now_ms) > end_ms)) && return 1
        sleep 0.03
    done
}

# alive PID: running, not merely waiting to be reaped.
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

# exit_status_within PID SECONDS: sets EXIT_STATUS (PID must be a child), or
# returns 1 when the process still runs after SECONDS.
exit_status_within() {
    local pid=$1 end_ms=$(($(now_ms) + $2 * 1000))
    while alive "$pid"; do
        (($(now_ms) > end_ms)) && return 1
        sleep 0.02
    done
    wait "$pid"
    EXIT_STATUS=$?
    return 0
}
