#!/usr/bin/env bash
# Two builds of the same sources give the same bytes: the source tree (with
# any uncommitted change, without build/) is copied into two folders of
# different names and depths, and the medium is made in each
# (tools/medium/make_medium.sh builds the programs it holds), one after the
# other, with different umasks, locales and time zones, the second from files
# dated anew. Every file on the two media, the two images and launcher.exe
# must be equal, and no program may hold the folder it was built in.
#
# Usage: run_reproducible_test.sh REPO_ROOT [THIRD_PARTY_PREFIX]
# THIRD_PARTY_PREFIX, when given, is handed to both Linux builds so that
# the third-party libraries are built once.
# Prints one PASS/FAIL line per check and closes with
#   medium-reproducible: N passed, M failed
set -uo pipefail

[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: $0 REPO_ROOT [THIRD_PARTY_PREFIX]" >&2; exit 2; }
repo=$(cd "$1" && pwd)
third_party=${2:-}
passed=0
failed=0
check() {  # check NAME WHY|"": passes when WHY is empty
    if [[ -z $2 ]]; then passed=$((passed + 1)); echo "PASS $1"
    else failed=$((failed + 1)); echo "FAIL $1: $2"; fi
}
summary() { echo "medium-reproducible: $passed passed, $failed failed"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/medium-repro.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
first=$work/first
second=$work/elsewhere/a/longer/path/second
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
unset SOURCE_DATE_EPOCH MEDIUM_SIGN_PKCS12 MEDIUM_SIGN_PASSWORD_FILE MEDIUM_SIGN_SSH_KEY

other_locale=C.UTF-8
locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8' && other_locale=ja_JP.UTF-8

# build FOLDER UMASK LOCALE ZONE [touch]: a copy of the sources in FOLDER
# (with "touch", every file of it dated now), its medium made.
build() {
    local folder=$1
    mkdir -p "$folder"
    tar -C "$repo" --exclude=./build -cf - . | tar -C "$folder" -xf -
    [[ ${5:-} != touch ]] || find "$folder" -exec touch -h {} +
    (
        umask "$2"
        export LC_ALL=$3 TZ=$4
        cd "$folder" || exit 1
        # Only the programs: the tests are not built.
        cmake --preset linux -DLAUNCHER_BUILD_TESTS=OFF ${third_party:+"-DTHIRD_PARTY_PREFIX=$third_party"} &&
            bash tools/medium/make_medium.sh "$folder" "$folder/build"
    ) >"$folder.log" 2>&1
}

start=$(date +%s)
if ! build "$first" 022 C UTC; then
    check "the first build" "$(tail -n 20 "$first.log")"
    summary
    exit 1
fi
# Another second on the clock at least, whatever the build took.
while (($(date +%s) < start + 2)); do sleep 0.2; done
if ! build "$second" 077 "$other_locale" Asia/Tokyo touch; then
    check "the second build" "$(tail -n 20 "$second.log")"
    summary
    exit 1
fi

# The files to compare: everything on the medium, the image, launcher.exe.
files=()
while IFS= read -r -d '' file; do files+=("medium/$file"); done \
    < <(cd "$first/build/medium" && find . -type f -printf '%P\0' | LC_ALL=C sort -z)
files+=(medium.iso win32/launcher.exe)
extra=$(diff <(cd "$first/build/medium" && find . -type f | LC_ALL=C sort) \
             <(cd "$second/build/medium" && find . -type f | LC_ALL=C sort))
check "both media hold the same files" "${extra:+$extra}"
programs=0
for file in "${files[@]}"; do
    a=$first/build/$file b=$second/build/$file why=
    if [[ ! -f $b ]]; then
        why="missing from the second build"
    elif ! cmp -s "$a" "$b"; then
        why="$(sha256sum <"$a" | cut -c1-16) vs $(sha256sum <"$b" | cut -c1-16), first difference at byte $(cmp "$a" "$b" | grep -oE 'byte [0-9]+' | cut -d' ' -f2)"
    fi
    check "the same bytes: $file" "$why"
    # The folders the two builds ran in appear in no file.
    case $(head -c 4 "$a" | od -An -c | tr -d ' ') in
        177ELF* | MZ*)
            programs=$((programs + 1))
            why=
            for folder in "$first" "$second"; do
                grep -qaF "$folder" "$a" "$b" && why+="holds $folder; "
            done
            grep -qaF "$repo/" "$a" && why+="holds $repo; "
            check "no build folder in $file" "$why"
            ;;
    esac
done
check "the media hold programs (Windows and Linux)" "$( ((programs >= 3)) || echo "only $programs found")"

summary
((failed == 0))
