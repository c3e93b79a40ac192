#!/usr/bin/env bash
# The medium's licences as third_party/parts.txt lists them: one file per
# part, each in the index; SDL's notices from the prefix it was built into
# (its source package's copyright file), not from any package of this system;
# a prefix without them is refused.
#   licenses_test.sh REPO_ROOT
set -uo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

prefix=$work/third_party/x86_64
mkdir -p "$prefix/licenses"
printf 'Files: *\nCopyright: the notices of the source this prefix was built from\n' >"$prefix/licenses/SDL2.txt"
if ! out=$(bash "$repo/tools/medium/licenses.sh" "$work/licenses" "$prefix" 2>&1); then
    fail "licenses.sh: $out"
else
    while IFS='|' read -r name _ kind debian _ _ _ _ file _ what _; do
        [[ -n $name ]] || continue
        [[ -s $work/licenses/$file ]] || { fail "$name: no licenses/$file"; continue; }
        grep -q "^$file: $what; in " "$work/licenses/README.txt" || fail "$name: README.txt does not list $file"
        [[ $(head -n 1 "$work/licenses/$file") == "$what"$'\r' ]] || fail "$name: $file does not start with '$what'"
        if [[ $kind == source ]]; then
            grep -q "^Copyright: the notices of the source this prefix was built from"$'\r'"\$" "$work/licenses/$file" ||
                fail "$name: $file is not the prefix's notices"
            grep -q "^From: Debian source package ${debian%%=*} ${debian#*=}"$'\r'"\$" "$work/licenses/$file" ||
                fail "$name: $file does not name ${debian/=/ }"
        fi
    done < <(grep -v '^#' "$repo/third_party/parts.txt")
fi

rm "$prefix/licenses/SDL2.txt"
if out=$(bash "$repo/tools/medium/licenses.sh" "$work/again" "$prefix" 2>&1); then
    fail "a prefix without SDL's notices is taken"
elif ! grep -q "$prefix/licenses/SDL2.txt missing" <<<"$out"; then
    fail "a prefix without SDL's notices is refused without saying why: $out"
fi
echo "third-party licences: $failed failed"
[[ $failed -eq 0 ]]
