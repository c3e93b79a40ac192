#!/bin/bash
# Runs a command where the system's SDL2, SDL2_image, libjpeg, libpng and
# giflib cannot be loaded, as on a desktop that lacks them: in a mount
# namespace of its own, /dev/null is bound over each of their files. Nothing
# outside the namespace sees a change. Needs root (CAP_SYS_ADMIN).
#
#   without_system_libraries.sh --list             the files it hides, one a line
#   without_system_libraries.sh LIST COMMAND...    COMMAND with LIST's files hidden
#
# The command keeps this script's process id (every step execs). Tools are
# called by absolute path: the caller may give a PATH without them.
set -euo pipefail
readonly PATTERNS=('libSDL2*.so*' 'libjpeg*.so*' 'libpng*.so*' 'libgif*.so*')

if [[ ${1:-} == --list ]]; then
    names=()
    for pattern in "${PATTERNS[@]}"; do names+=(-o -name "$pattern"); done
    # Regular files only: the links to them lead to the same files.
    /usr/bin/find -H /usr/lib /usr/local/lib /lib /lib64 /usr/lib64 -maxdepth 2 -type f \
        \( "${names[@]:1}" \) 2>/dev/null | /usr/bin/sort -u
    exit 0
fi
[[ $# -ge 2 && -f $1 ]] || { echo "usage: $0 --list | LIST COMMAND..." >&2; exit 2; }
if [[ ${HIDDEN_INSIDE:-} != 1 ]]; then
    exec /usr/bin/unshare --mount --propagation private -- /usr/bin/env HIDDEN_INSIDE=1 /bin/bash "$0" "$@"
fi
unset HIDDEN_INSIDE
list=$1
shift
while IFS= read -r file; do
    [[ -n $file ]] && /bin/mount --bind /dev/null "$file"
done <"$list"
exec "$@"
