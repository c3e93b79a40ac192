# shellcheck shell=bash
# Ending what a case left behind: its process group, every process that
# carries its marker in its environment (those that left the group, such as
# a bus that forked itself away), and mounts under its folder.

# h_marked_pids REGEX: processes with an environment entry matching REGEX.
h_marked_pids() {
    local file pid
    for file in $(grep -lzE -- "$1" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${file#/proc/}
        pid=${pid%/environ}
        [[ $pid != "$$" && $pid != "$BASHPID" ]] && alive "$pid" && echo "$pid"
    done
}

# h_sweep_marked REGEX: asks them to end (servers then remove their locks),
# and kills what is left after 2 s.
h_sweep_marked() {
    local pids
    pids=$(h_marked_pids "$1")
    [[ -n $pids ]] || return 0
    # shellcheck disable=SC2086  # one pid per word
    kill -TERM $pids 2>/dev/null
    poll 2 test -z "$(h_marked_pids "$1")" && return 0
    # shellcheck disable=SC2046  # one pid per word
    kill -KILL $(h_marked_pids "$1") 2>/dev/null
    poll 3 test -z "$(h_marked_pids "$1")"
}

# h_group_alive PGID: a process of the group still runs. Zombies do not
# count: an orphan's parent here (the first process) may be slow to reap it.
h_group_alive() {
    cat /proc/[0-9]*/stat 2>/dev/null |
        awk -v group="$1" '{ sub(/^.*\) /, ""); if ($1 != "Z" && $3 == group) found = 1 } END { exit !found }'
}

h_sweep_group() {
    h_group_alive "$1" || return 0
    kill -TERM -- "-$1" 2>/dev/null
    poll 2 eval "! h_group_alive $1" && return 0
    kill -KILL -- "-$1" 2>/dev/null
}

# h_sweep_mounts PREFIX: unmounts (lazily) whatever is mounted under PREFIX.
h_sweep_mounts() {
    local point
    awk -v p="$1" 'index($5, p) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
        while read -r point; do umount -l "$point" 2>/dev/null; done
}
