#!/usr/bin/env bash
# Writes the medium's licences folder: the notices of everything built into
# its programs, as third_party/parts.txt lists it: for a part built from a
# Debian source package, the copyright file of that source as the
# third-party prefix keeps it (THIRD_PARTY_PREFIX/licenses/); for the others,
# the copyright file of the Debian package this machine built with
# (/usr/share/doc/PACKAGE/copyright); plus an index, README.txt. Text files
# with CR LF line ends, which every Windows and Linux viewer shows as lines.
# Usage: licenses.sh FOLDER THIRD_PARTY_PREFIX
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 FOLDER THIRD_PARTY_PREFIX" >&2; exit 2; }
out=$1
prefix=$2
manifest=$(dirname "$0")/../../third_party/parts.txt
mkdir -p "$out"

crlf() { sed 's/\r$//; s/$/\r/'; }

index=$(
    echo "The software built into the programs on this medium and its notices."
    echo "linux/x86_64/launcher and linux/aarch64/launcher are the Linux programs,"
    echo "launcher.exe the Windows program. Each file below is the copyright file of"
    echo "the Debian source package the programs were built from; where it names a"
    echo "file under /usr/share/common-licenses, that is a licence text of a Debian"
    echo "system. GPL-3.txt is the licence the GCC Runtime Library Exception refers to."
)
index+=$'\n'
while IFS='|' read -r _ _ kind debian _ _ _ _ file copyright what carried; do
    [[ -n $kind ]] || continue
    if [[ $kind == source ]]; then
        # The source package's own copyright file, kept with the prefix it built.
        [[ -f $prefix/licenses/$file ]] || {
            echo "licenses: $prefix/licenses/$file missing (configure a Linux preset first)" >&2
            exit 1
        }
        {
            echo "$what"
            echo "In: $carried"
            echo "From: Debian source package ${debian%%=*} ${debian#*=}"
            echo
            cat "$prefix/licenses/$file"
        } | crlf >"$out/$file"
        index+=$'\n'"$file: $what; in $carried"
        continue
    fi
    found=
    for package in $copyright; do
        # readlink: a package's doc folder may be a link to its source's.
        path=$(readlink -f "/usr/share/doc/$package/copyright" 2>/dev/null) || continue
        [[ -f $path ]] && { found=$package; break; }
    done
    if [[ -z $found ]]; then
        echo "licenses: no copyright file for $what; install one of: $copyright" >&2
        exit 1
    fi
    version=$(dpkg-query -W -f '${Version}\n' "$found" 2>/dev/null | head -n 1)
    source=$(dpkg-query -W -f '${source:Package}\n' "$found" 2>/dev/null | head -n 1)
    {
        echo "$what"
        echo "In: $carried"
        echo "From: Debian source package ${source:-$found} ${version:-}"
        echo
        cat "$path"
    } | crlf >"$out/$file"
    index+=$'\n'"$file: $what; in $carried"
done < <(grep -v '^#' "$manifest")

[[ -f /usr/share/common-licenses/GPL-3 ]] || { echo "licenses: /usr/share/common-licenses/GPL-3 missing (base-files)" >&2; exit 1; }
crlf </usr/share/common-licenses/GPL-3 >"$out/GPL-3.txt"
index+=$'\n'"GPL-3.txt: the GNU General Public License, version 3"
printf '%s\n' "$index" | crlf >"$out/README.txt"
