#!/usr/bin/env bash
# Writes host/linux/start_order.txt, the order in which lld lays out the
# Linux program (cmake/start_order.cmake): the functions a silenced start
# runs, then those a first frame runs at 1x, then at 2x, then the 1x
# pictures; everything else follows in the linker's own order.
#
#   tools/start_order/make_start_order.sh [BUILD_DIR]     (default build/linux)
#
# The functions are those callgrind sees run in the program: the launcher
# with the don't-show marker present, and launcher_first_frame under a
# scratch Xvfb in a UTF-8 locale, at 1x and at GDK_SCALE=2. Both are linked
# again from BUILD_DIR's objects without stripping, for their symbols.
# Needs valgrind and Xvfb. Run it again after changes to what a start runs;
# an out-of-date list only costs reads, never correctness.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build/linux}" && pwd)
out=$repo/host/linux/start_order.txt
for tool in valgrind callgrind_annotate Xvfb nm; do
  command -v "$tool" >/dev/null || { echo "make_start_order: $tool is missing" >&2; exit 1; }
done
cmake --build "$build" -j2 --target launcher launcher_first_frame >/dev/null

work=$(mktemp -d /tmp/start-order.XXXXXX)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# relink TARGET_DIR TARGET OUTPUT: the target's own link line, without -s and
# the map, writing OUTPUT.
relink() {
  local line
  line=$(cat "$1/CMakeFiles/$2.dir/link.txt")
  line=$(sed -E 's/ -s / /; s/ -Wl,-Map=[^ ]+//; s/ -o [^ ]+ / -o '"${3//\//\\/}"' /' <<<"$line")
  (cd "$1" && eval "$line")
}
relink "$build/app" launcher "$work/launcher"
relink "$build/tests/bench" launcher_first_frame "$work/first_frame"

mkdir -p "$work/home" "$work/tmp" "$work/run" "$work/silent"
chmod 700 "$work/run"
echo HWG2009 >"$work/silent/HWGVer.ini"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=:$(head -n1 "$work/display")

# functions NAME PROGRAM [VAR=VALUE...]: the program's own functions that ran.
functions() {
  local name=$1 program=$2
  shift 2
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DISPLAY="$display" \
    LC_ALL=C.UTF-8 TMPDIR="$work/tmp" "$@" \
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$name.out" "$program" \
    >/dev/null 2>&1) || true
  callgrind_annotate --threshold=100 --inclusive=no "$work/$name.out" |
    grep -F "[$program]" | sed -E 's/^ *[0-9,]+ +\([^)]*\) +[^:]*:(.*) \[.*$/\1/' |
    sed -E "s/'[0-9]+$//" | grep -Ev '^0x|[ ()]' | sort
}
functions silenced "$work/launcher" TMPDIR="$work/silent" >"$work/silenced"
functions frame "$work/first_frame" >"$work/frame"
functions frame2x "$work/first_frame" GDK_SCALE=2 >"$work/frame2x"
[ -s "$work/silenced" ] && [ -s "$work/frame" ] || { echo "make_start_order: no profile" >&2; exit 1; }

{
  echo "# The Linux program's start order for lld (cmake/start_order.cmake), made by"
  echo "# tools/start_order/make_start_order.sh: a silenced start's functions, a"
  echo "# first frame's at 1x, at 2x, then the 1x pictures. Generated; do not edit."
  # libjpeg-turbo's SIMD routines are assembly without symbol sizes:
  # callgrind credits their work to the C function that dispatches to them,
  # so each jsimd_ function brings its AVX2 and SSE2 routines along, and
  # the checks (jsimd_can_) the processor query they make.
  cat "$work/silenced" "$work/frame" "$work/frame2x" |
    awk '{print} /^jsimd_can_/ {print "jpeg_simd_cpu_support"; next} /^jsimd_/ {print $0 "_avx2"; print $0 "_sse2"}' |
    awk '!seen[$0]++'
  # The pictures the window may show at 1x, the 2x ones left at the end.
  nm "$work/first_frame" | awk '{print $NF}' | grep -E '^_ZN3art12_GLOBAL__N_1L?[0-9]+art_' | grep -v '_2xE$' | sort
} >"$out"
echo "make_start_order: $(grep -vc '^#' "$out") names in $out"
