#!/usr/bin/env bash
# Writes the medium's licences folder: the notices of everything built into
# its programs, taken from the Debian packages this machine built them with
# (each source package's copyright file, /usr/share/doc/PACKAGE/copyright),
# plus an index, README.txt. Text files with CR LF line ends, which every
# Windows and Linux viewer shows as lines.
# Usage: licenses.sh FOLDER
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 FOLDER" >&2; exit 2; }
out=$1
mkdir -p "$out"

# file | what | the programs that carry it | Debian packages holding the
# source package's copyright file, the first one installed is read
table='
SDL2.txt|SDL 2 (zlib licence)|the Linux programs|libsdl2-2.0-0 libsdl2-dev
libjpeg-turbo.txt|libjpeg-turbo (IJG licence, BSD 3-clause, zlib licence)|the Linux programs|libjpeg62-turbo libjpeg62-turbo-dev
libpng.txt|libpng (libpng licence)|the Linux programs|libpng16-16 libpng-dev
zlib.txt|zlib (zlib licence)|the Linux programs|zlib1g zlib1g-dev
giflib.txt|giflib (MIT licence)|the Linux programs|libgif7 libgif-dev
GCC-runtime.txt|GCC runtime, libstdc++ and libgcc (GPL 3 with the GCC Runtime Library Exception)|the Linux programs|gcc-12-base libstdc++6 libgcc-s1
GCC-runtime-mingw-w64.txt|GCC runtime for Windows, libstdc++ and libgcc (GPL 3 with the GCC Runtime Library Exception)|launcher.exe|gcc-mingw-w64-base gcc-mingw-w64-i686-win32-runtime
mingw-w64-runtime.txt|mingw-w64 runtime (ZPL 2.1, public domain and others)|launcher.exe|mingw-w64-common mingw-w64-i686-dev
'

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
while IFS='|' read -r file what carried packages; do
    [[ -n $file ]] || continue
    found=
    for package in $packages; do
        # readlink: a package's doc folder may be a link to its source's.
        copyright=$(readlink -f "/usr/share/doc/$package/copyright" 2>/dev/null) || continue
        [[ -f $copyright ]] && { found=$package; break; }
    done
    if [[ -z $found ]]; then
        echo "licenses: no copyright file for $what; install one of: $packages" >&2
        exit 1
    fi
    version=$(dpkg-query -W -f '${Version}\n' "$found" 2>/dev/null | head -n 1)
    source=$(dpkg-query -W -f '${source:Package}\n' "$found" 2>/dev/null | head -n 1)
    {
        echo "$what"
        echo "In: $carried"
        echo "From: Debian source package ${source:-$found} ${version:-}"
        echo
        cat "$copyright"
    } | crlf >"$out/$file"
    index+=$'\n'"$file: $what; in $carried"
done <<<"$table"

[[ -f /usr/share/common-licenses/GPL-3 ]] || { echo "licenses: /usr/share/common-licenses/GPL-3 missing (base-files)" >&2; exit 1; }
crlf </usr/share/common-licenses/GPL-3 >"$out/GPL-3.txt"
index+=$'\n'"GPL-3.txt: the GNU General Public License, version 3"
printf '%s\n' "$index" | crlf >"$out/README.txt"
