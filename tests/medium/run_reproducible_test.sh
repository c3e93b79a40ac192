#!/usr/bin/env bash
# Two builds of the same sources give the same bytes. The first is the run's
# own: the programs and the medium in REPO_ROOT/build (the fixtures build.win32,
# build.arm64 and build.medium, and the linux preset's build). The second is
# made here: the source tree (with any uncommitted change, without build/) is
# copied into a folder of another name and depth, every file of it dated now,
# configured by the same presets with the same cache choices as the first
# (build type, the LAUNCHER_ options, the third-party prefixes), built
# under another umask, locale and time zone than this run's, and its medium
# laid out. Every file on the two media, the two images and launcher.exe must
# be equal, and no program may hold the folder it was built in.
#
# Usage: run_reproducible_test.sh REPO_ROOT
# The third-party prefixes of REPO_ROOT/build/linux and build/linux-arm64 are
# shared, so SDL is built once for each machine.
# Prints one PASS/FAIL line per check and closes with
#   medium-reproducible: N passed, M failed
set -uo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 REPO_ROOT" >&2; exit 2; }
repo=$(cd "$1" && pwd)
first=$repo/build
passed=0
failed=0
check() {  # check NAME WHY|"": passes when WHY is empty
    if [[ -z $2 ]]; then passed=$((passed + 1)); echo "PASS $1"
    else failed=$((failed + 1)); echo "FAIL $1: $2"; fi
}
summary() { echo "medium-reproducible: $passed passed, $failed failed"; }

for file in medium/SHA256SUMS medium.iso win32/launcher.exe linux/CMakeCache.txt; do
    [[ -f $first/$file ]] || {
        check "the first build" "no $first/$file (the fixture build.medium makes it: ctest -R medium_reproducible)"
        summary
        exit 1
    }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/medium-repro.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
copy=$work/elsewhere/a/longer/path/second
second=$copy/build
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
# As the fixture lays out its medium (tests/builds/make_medium_fixture.sh).
unset SOURCE_DATE_EPOCH MEDIUM_SIGN_PKCS12 MEDIUM_SIGN_PASSWORD_FILE MEDIUM_SIGN_SSH_KEY MEDIUM_SIGN_TIMESTAMP_URL

# --- The second build's surroundings: each unlike this run's ---------------------------
other_umask=077
[[ $(umask) == 0077 ]] && other_umask=022
locale_now=${LC_ALL:-${LC_CTYPE:-${LANG:-C}}}
# Compared without case and dash: C.utf8 is C.UTF-8.
same_locale() { local a=${1,,} b=${2,,}; [[ ${a/utf-8/utf8} == "${b/utf-8/utf8}" ]]; }
other_locale=
for candidate in ja_JP.UTF-8 C.UTF-8 C; do
    [[ $candidate == ja_JP.UTF-8 ]] && ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8' && continue
    same_locale "$candidate" "$locale_now" || { other_locale=$candidate; break; }
done
other_zone=
for candidate in Asia/Tokyo America/St_Johns; do
    [[ $(TZ=$candidate date +%z) != "$(date +%z)" ]] && { other_zone=$candidate; break; }
done
# Without the zone database every zone is UTC: the second build would not differ in it.
if [[ -z $other_zone ]]; then
    check "a time zone unlike this run's (package tzdata)" "none of Asia/Tokyo, America/St_Johns differs from UTC$(date +%z)"
    summary
    exit 1
fi
echo "medium-reproducible: the second build under umask $other_umask, LC_ALL=$other_locale, TZ=$other_zone" \
     "(this run: umask $(umask), $locale_now, UTC$(date +%z))"

# cache_choices FOLDER: -D options for the choices the first build's cache in
# FOLDER holds that decide what is built (the presets set most of them; a
# configure by hand may have changed them). Paths (LAUNCHER_ART_DIR) name the
# first build's sources and stay the copy's own.
cache_choices() {
    sed -n 's/^\(CMAKE_BUILD_TYPE\|LAUNCHER_[A-Z_]*\):\(BOOL\|STRING\)=\(.*\)$/-D\1:\2=\3/p' "$first/$1/CMakeCache.txt"
}

# --- The second build -------------------------------------------------------------------
mkdir -p "$copy"
tar -C "$repo" --exclude=./build -cf - . | tar -C "$copy" -xf -
find "$copy" -exec touch -h {} +
log=$work/second.log
if ! (
    umask "$other_umask"
    export LC_ALL=$other_locale TZ=$other_zone
    cd "$copy" || exit 1
    for preset in linux win32 linux-arm64; do
        # The presets' folders are build/<preset name>.
        [[ -f $first/$preset/CMakeCache.txt ]] || continue
        mapfile -t choices < <(cache_choices "$preset")
        # The third-party parts are the first build's (SDL is built once a machine).
        prefix=$(sed -n 's/^THIRD_PARTY_PREFIX:[A-Z]*=//p' "$first/$preset/CMakeCache.txt")
        [[ -z $prefix ]] || choices+=("-DTHIRD_PARTY_PREFIX=$prefix")
        echo "== cmake --preset $preset ${choices[*]}"
        cmake --preset "$preset" "${choices[@]}" || { echo "the $preset preset does not configure"; exit 1; }
        target=()
        [[ $preset == linux ]] && target=(--target launcher)  # the programs only, not the tests
        cmake --build --preset "$preset" "${target[@]}" || { echo "the $preset preset does not build"; exit 1; }
        echo "== took: $preset $SECONDS s"
    done
    bash tools/medium/make_medium.sh "$copy" "$second" || exit 1
    echo "== took: medium $SECONDS s"
) >"$log" 2>&1; then
    check "the second build" "$(tail -n 20 "$log")"
    summary
    exit 1
fi
# Where the time went: each step's end, in seconds since this script started.
echo "medium-reproducible: the second build's steps ended at: $(sed -n 's/^== took: //p' "$log" | paste -sd, | sed 's/,/, /g')"

# --- The comparisons ---------------------------------------------------------------------
# The files to compare: everything on the medium, the image, launcher.exe.
files=()
while IFS= read -r -d '' file; do files+=("medium/$file"); done \
    < <(cd "$first/medium" && find . -type f -printf '%P\0' | LC_ALL=C sort -z)
files+=(medium.iso win32/launcher.exe)
extra=$(diff <(cd "$first/medium" && find . -type f | LC_ALL=C sort) \
             <(cd "$second/medium" && find . -type f | LC_ALL=C sort))
check "both media hold the same files" "${extra:+$extra}"
programs=0
for file in "${files[@]}"; do
    a=$first/$file b=$second/$file why=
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
            for folder in "$repo" "$copy"; do
                grep -qaF "$folder" "$a" "$b" 2>/dev/null && why+="holds $folder; "
            done
            check "no build folder in $file" "$why"
            ;;
    esac
done
check "the media hold programs (Windows and Linux)" "$( ((programs >= 3)) || echo "only $programs found")"

summary
((failed == 0))
