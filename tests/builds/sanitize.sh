#!/usr/bin/env bash
# The unit and host tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer: the linux-sanitize preset (build/sanitize) built
# and its tests run, all but the end-to-end, Wine, stress, fuzz, benchmark and
# Windows ones, which the linux build runs. A test of the linux build, so that
# it runs beside the others instead of before them.
#   sanitize.sh REPO_ROOT
set -uo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 REPO_ROOT" >&2; exit 2; }
cd "$1" || exit 2
log=build/sanitize-build.log
mkdir -p build
if ! { cmake --preset linux-sanitize && cmake --build --preset linux-sanitize -j"$(nproc)"; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "sanitize: the linux-sanitize preset does not build (all of it in $log)"
    exit 1
fi
ctest --test-dir build/sanitize -LE 'wine|e2e|stress|fuzz|bench|win32' -j"$(nproc)" --output-on-failure
