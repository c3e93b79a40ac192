#!/usr/bin/env bash
# Measures the Linux program against baselines, each pair in one run, and
# prints ratios:
#   1. start to first frame (window mapped and drawn once) under Xvfb, and
#      peak memory, against the smallest SDL2 program showing the same poster
#      and against raw Xlib and libjpeg showing it (the floor for an X11
#      client), in the C locale and (1d) in a UTF-8 one;
#   2. a silenced start (the marker present) against `true` and against an
#      empty program linked for glibc 2.17 as the launcher is;
#   2b. the program's size against the 4 MiB it must stay under, what it
#      needs at load time (glibc's libraries only), and the Windows
#      program's against 1 MiB when build/win32 has it;
#   2c. what a cold start reads from the medium (cold_start_reads.sh; needs
#      root and loop devices, else one line says it was skipped);
#   2d. the Windows program's first frame under Wine against a program
#      decoding the same poster the same way (wine_first_frame.sh; when Wine
#      and build/win32/launcher.exe are there, WINE_RUNS runs, default 7);
#   3. a million pointer moves through the router and the launcher's
#      handlers against the same router with empty handlers, with the redraws
#      and file reads they cost, and whether memory stays flat;
#   4. walking registry keys of 100 to 10,000 values.
#
#   tests/bench/run_benchmarks.sh [BUILD_DIR]     (default build/linux)
#
# Builds what it needs with the linux preset when BUILD_DIR is the default.
# RUNS (default 40) sets the runs per program for the window timings.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
build=${1:-build/linux}
runs=${RUNS:-40}

need() { command -v "$1" >/dev/null 2>&1; }
if ! need hyperfine; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine >/dev/null
  else
    echo "hyperfine is missing: apt-get install hyperfine" >&2
    exit 1
  fi
fi
for tool in Xvfb python3 /usr/bin/time; do
  need "$tool" || { echo "missing: $tool (packages xvfb, python3, time)" >&2; exit 1; }
done

targets=(launcher launcher_first_frame minimal_sdl minimal_xlib dispatch_bench floor_baseline)
[ -f tests/bench/registry_walk_bench.cpp ] && targets+=(registry_walk_bench)
if [ "$build" = build/linux ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi
for target in launcher tests/bench/launcher_first_frame tests/bench/minimal_sdl tests/bench/minimal_xlib \
  tests/bench/dispatch_bench; do
  [ -x "$build/$target" ] || { echo "not built: $build/$target" >&2; exit 1; }
done
launcher=$(realpath "$build/launcher")
first_frame=$(realpath "$build/tests/bench/launcher_first_frame")
minimal=$(realpath "$build/tests/bench/minimal_sdl")
xlib=$(realpath "$build/tests/bench/minimal_xlib")
floor_baseline=$(realpath "$build/tests/bench/floor_baseline" 2>/dev/null || true)
poster=$source_dir/art/form/background.jpg

# A scratch home, temporary and runtime folder: no Wine prefix (an empty
# registry), no marker, a lock of its own.
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/tmp" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run LC_ALL=C
unset WINEPREFIX

# Xvfb picks a free display itself; -noreset keeps it from resetting (and
# costing every start 20-30 ms) whenever its last client leaves.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

ratio() { python3 -c 'import sys; print(f"{float(sys.argv[1])/float(sys.argv[2]):.2f}")' "$1" "$2"; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "== 1. Start to first frame under Xvfb ($DISPLAY), $runs runs each, taking turns"
cd "$work"
# Each must really show its window: exit 0 and nothing said on standard error.
for program in "$first_frame" "$minimal $poster" "$xlib $poster"; do
  if ! $program 2>"$work/err" || [ -s "$work/err" ]; then
    echo "$program did not show its first frame:" >&2
    cat "$work/err" >&2
    exit 1
  fi
done
# take_turns OUT COMMAND...: the commands (each a string of words, leading
# NAME=VALUE words setting its environment) take turns run by run, the order
# rotating each round, so that whatever else the machine does at the time
# weighs on all alike; each run is timed from its start to its exit (just
# after its first frame), 5 warm-up rounds not counted. OUT gets
# "median mean min max" in ms, one line per command.
take_turns() {
python3 - "$runs" "$@" <<'PY'
import os, subprocess, sys, time
runs, out = int(sys.argv[1]), sys.argv[2]
# Leading NAME=VALUE words are the command's environment, set without an
# extra `env` process, which would cost its own exec.
programs, environments = [], []
for command in sys.argv[3:]:
    words = command.split()
    settings = dict(w.split("=", 1) for w in words if "=" in w and not w.startswith("/"))
    programs.append([w for w in words if not ("=" in w and not w.startswith("/"))])
    environments.append({**os.environ, **settings})
n = len(programs)
times = [[] for _ in range(n)]
for i in range(runs + 5):
    for k in [(i + j) % n for j in range(n)]:
        start = time.perf_counter()
        subprocess.run(programs[k], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=environments[k])
        if i >= 5:
            times[k].append((time.perf_counter() - start) * 1000)
with open(out, "w") as f:
    for t in times:
        t.sort()
        mean = sum(t) / len(t)
        print(f"{t[len(t) // 2]:.3f} {mean:.3f} {t[0]:.3f} {t[-1]:.3f}", file=f)
PY
}
take_turns "$work/frame.txt" "$first_frame" "$minimal $poster" "$xlib $poster"
read -r frame_launcher launcher_mean launcher_min launcher_max < <(sed -n 1p "$work/frame.txt")
read -r frame_minimal minimal_mean minimal_min minimal_max < <(sed -n 2p "$work/frame.txt")
read -r frame_xlib xlib_mean xlib_min xlib_max < <(sed -n 3p "$work/frame.txt")
frame_ratio=$(ratio "$frame_launcher" "$frame_minimal")
xlib_ratio=$(ratio "$frame_launcher" "$frame_xlib")
printf '  %-34s %8s ms (median; mean %s, range %s..%s)\n' "launcher to first frame" "$frame_launcher" \
  "$launcher_mean" "$launcher_min" "$launcher_max"
printf '  %-34s %8s ms (median; mean %s, range %s..%s)\n' "minimal SDL2 program (baseline)" \
  "$frame_minimal" "$minimal_mean" "$minimal_min" "$minimal_max"
printf '  %-34s %8s ms (median; mean %s, range %s..%s)\n' "raw Xlib + libjpeg (the floor)" \
  "$frame_xlib" "$xlib_mean" "$xlib_min" "$xlib_max"
printf '  ratio to minimal SDL2 %s (goal <= 1.1); to raw Xlib %s (goal <= 2.0)\n' "$frame_ratio" "$xlib_ratio"

echo "== 1b. Peak memory to first frame (max RSS, /usr/bin/time -f %M), median of 9 each"
: >"$work/rss_launcher"
: >"$work/rss_minimal"
: >"$work/rss_xlib"
for _ in $(seq 9); do
  /usr/bin/time -f %M -a -o "$work/rss_launcher" "$first_frame" 2>/dev/null
  /usr/bin/time -f %M -a -o "$work/rss_minimal" "$minimal" "$poster" 2>/dev/null
  /usr/bin/time -f %M -a -o "$work/rss_xlib" "$xlib" "$poster" 2>/dev/null
done
rss_launcher=$(median <"$work/rss_launcher")
rss_minimal=$(median <"$work/rss_minimal")
rss_xlib=$(median <"$work/rss_xlib")
rss_ratio=$(ratio "$rss_launcher" "$rss_minimal")
rss_xlib_ratio=$(ratio "$rss_launcher" "$rss_xlib")
printf '  %-34s %8s KB\n' "launcher" "$rss_launcher" "minimal SDL2 program (baseline)" "$rss_minimal" \
  "raw Xlib + libjpeg (the floor)" "$rss_xlib"
printf '  ratio to minimal SDL2 %s (goal <= 1.2); to raw Xlib %s (goal <= 1.5)\n' "$rss_ratio" "$rss_xlib_ratio"

echo "== 1c. At 2x (GDK_SCALE=2): first frame of 1480 x 714 against the minimal program showing the 2x poster"
poster_2x=$source_dir/art/form/background_2x.jpg
take_turns "$work/frame2x.txt" "GDK_SCALE=2 $first_frame" "$minimal $poster_2x"
read -r frame2x_launcher _ < <(sed -n 1p "$work/frame2x.txt")
read -r frame2x_minimal _ < <(sed -n 2p "$work/frame2x.txt")
frame2x_ratio=$(ratio "$frame2x_launcher" "$frame2x_minimal")
printf '  %-34s %8s ms (median)\n' "launcher at 2x to first frame" "$frame2x_launcher" \
  "minimal SDL2, 2x poster (baseline)" "$frame2x_minimal"
printf '  ratio %s (goal <= 1.2)\n' "$frame2x_ratio"

echo "== 1d. In a UTF-8 locale (LC_ALL=C.UTF-8, as on most desktops): first frame against raw Xlib"
take_turns "$work/frame_utf8.txt" "LC_ALL=C.UTF-8 $first_frame" "LC_ALL=C.UTF-8 $xlib $poster"
read -r utf8_launcher _ < <(sed -n 1p "$work/frame_utf8.txt")
read -r utf8_xlib _ < <(sed -n 2p "$work/frame_utf8.txt")
utf8_ratio=$(ratio "$utf8_launcher" "$utf8_xlib")
printf '  %-34s %8s ms (median)\n' "launcher, C.UTF-8" "$utf8_launcher" "raw Xlib + libjpeg, C.UTF-8" "$utf8_xlib"
printf '  ratio %s (goal <= 2.0)\n' "$utf8_ratio"

echo "== 2. Silenced start (marker present, no display) against true"
echo HWG2009 >"$TMPDIR/HWGVer.ini"
if env -u DISPLAY "$launcher" 2>"$work/err"; then :; fi
grep -q "launcher: not shown: the don't-show marker" "$work/err" ||
  { echo "the launcher was not silenced by the marker:" >&2; cat "$work/err" >&2; exit 1; }
: >"$work/silent.txt"
# The third, when built (not under the sanitizers): a program that does
# nothing, linked for glibc 2.17 as the launcher is.
baseline_program=${floor_baseline:-/usr/bin/true}
# Ten rounds of 100 runs each, the order of the three rotating from round to
# round, so that a change in the machine's load weighs on all of them.
median_of() {  # JSON file, command name: its median in ms
  python3 -c 'import json,sys; r=[x for x in json.load(open(sys.argv[1]))["results"] if x["command"]==sys.argv[2]][0]; print("%.3f" % (r["median"] * 1000))' "$@"
}
order=(launcher true floor)
for round in $(seq 10); do
  arguments=()
  for name in "${order[@]}"; do
    case $name in
      launcher) arguments+=(-n launcher "$launcher") ;;
      true) arguments+=(-n true /usr/bin/true) ;;
      floor) arguments+=(-n floor "$baseline_program") ;;
    esac
  done
  env -u DISPLAY hyperfine -N --style basic --warmup 10 --runs 100 --export-json "$work/silent.json" \
    "${arguments[@]}" >/dev/null 2>&1
  echo "$(median_of "$work/silent.json" launcher) $(median_of "$work/silent.json" true)" \
    "$(median_of "$work/silent.json" floor)" >>"$work/silent.txt"
  order=("${order[@]:1}" "${order[0]}")
done
silent_launcher=$(awk '{print $1}' "$work/silent.txt" | median)
silent_true=$(awk '{print $2}' "$work/silent.txt" | median)
silent_floor=$(awk '{print $3}' "$work/silent.txt" | median)
silent_ratio=$(ratio "$silent_launcher" "$silent_true")
floor_ratio=$(ratio "$silent_floor" "$silent_true")
launcher_over_floor=$(ratio "$silent_launcher" "$silent_floor")
printf '  %-34s %8s ms (median)\n' "silenced launcher" "$silent_launcher" "true (baseline)" "$silent_true"
printf '  %-34s %8s ms (median)\n' "empty program linked for glibc 2.17" "$silent_floor"
printf '  ratio %s (goal <= 1.2); the empty program alone %s; the launcher over it %s (goal <= 1.10)\n' \
  "$silent_ratio" "$floor_ratio" "$launcher_over_floor"
rm -f "$TMPDIR/HWGVer.ini"
cd "$source_dir"

echo "== 2b. The program's size and what it needs at load time"
size_limit=$((4 * 1024 * 1024))
size_bytes=$(stat -c %s "$launcher")
size_ratio=$(ratio "$size_bytes" "$size_limit")
needed=$(readelf -d "$launcher" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
printf '  %-34s %8s bytes (limit %s)\n' "launcher" "$size_bytes" "$size_limit"
printf '  ratio %s (goal < 1)\n' "$size_ratio"
printf '  needs at load time: %s\n' "$needed"
exe=$build/../win32/launcher.exe
exe_limit=$((1024 * 1024))
exe_bytes=
if [ -f "$exe" ]; then
  exe_bytes=$(stat -c %s "$exe")
  printf '  %-34s %8s bytes (limit %s), ratio %s (goal < 1)\n' "launcher.exe" "$exe_bytes" "$exe_limit" \
    "$(ratio "$exe_bytes" "$exe_limit")"
else
  echo "  launcher.exe: not built ($exe; cmake --preset win32 && cmake --build --preset win32)"
fi

echo "== 2c. What a cold start reads from the medium (128 KiB read-ahead, page cache dropped)"
bash "$source_dir/tests/bench/cold_start_reads.sh" "$build" "${COLD_RUNS:-3}" >"$work/cold.txt" 2>&1 || true
sed 's/^/  /' "$work/cold.txt"
cold_lines=$(grep -E '^cold (first_frame|silenced|empty):|skipped' "$work/cold.txt" || true)

echo "== 2d. First frame under Wine against a program decoding the same poster through OLE"
wine_lines=
if command -v wine >/dev/null && [ -f "$exe" ]; then
  bash "$source_dir/tests/bench/wine_first_frame.sh" "$source_dir" "$build/.." "${WINE_RUNS:-7}" >"$work/wine.txt" 2>&1 || true
  sed 's/^/  /' "$work/wine.txt"
  wine_lines=$(grep '^first frame (' "$work/wine.txt" || true)
else
  wine_lines="skipped: needs wine and $exe"
  echo "  $wine_lines"
fi

echo "== 3. Pointer moves through the router and the launcher's handlers"
"$build/tests/bench/dispatch_bench" | tee "$work/dispatch" | sed 's/^/  /'
dispatch_ratio=$(sed -n 's/^dispatch ratio (worse of the two): //p' "$work/dispatch")
dispatch_counts=$(awk '/ns\/move/ {r += $(NF-3); f += $NF} END {print r " redraws, " f " file reads"}' "$work/dispatch")

echo "== 3b. Memory over a million moves"
memory_status=flat
"$build/tests/bench/dispatch_bench" --memory | sed 's/^/  /' || memory_status=GREW

if [ -x "$build/tests/bench/registry_walk_bench" ]; then
  echo "== 4. Registry walk, time per value by key size"
  "$build/tests/bench/registry_walk_bench" | sed 's/^/  /'
fi

echo
echo "== Summary (ratio to baseline; goal)"
printf '  %-44s %6s  (<= 1.1)  %s vs %s ms\n' "start to first frame / minimal SDL2" "$frame_ratio" \
  "$frame_launcher" "$frame_minimal"
printf '  %-44s %6s  (<= 2.0)  %s vs %s ms\n' "start to first frame / raw Xlib + libjpeg" "$xlib_ratio" \
  "$frame_launcher" "$frame_xlib"
printf '  %-44s %6s  (<= 2.0)  %s vs %s ms\n' "  the same in a UTF-8 locale" "$utf8_ratio" \
  "$utf8_launcher" "$utf8_xlib"
printf '  %-44s %6s  (<= 1.2)  %s vs %s ms\n' "2x: start to first frame / minimal SDL2" "$frame2x_ratio" \
  "$frame2x_launcher" "$frame2x_minimal"
printf '  %-44s %6s  (<= 1.2)  %s vs %s KB\n' "peak memory / minimal SDL2" "$rss_ratio" \
  "$rss_launcher" "$rss_minimal"
printf '  %-44s %6s  (<= 1.5)  %s vs %s KB\n' "peak memory / raw Xlib + libjpeg" "$rss_xlib_ratio" \
  "$rss_launcher" "$rss_xlib"
printf '  %-44s %6s  (<= 1.2)  %s vs %s ms\n' "silenced start / true" "$silent_ratio" \
  "$silent_launcher" "$silent_true"
printf '  %-44s %6s            %s vs %s ms\n' "  empty program linked for glibc 2.17 / true" "$floor_ratio" \
  "$silent_floor" "$silent_true"
printf '  %-44s %6s  (<= 1.10) %s vs %s ms\n' "silenced start / empty program (glibc 2.17)" \
  "$launcher_over_floor" "$silent_launcher" "$silent_floor"
printf '  %-44s %6s  (< 1)     %s vs %s bytes\n' "program size / 4 MiB" "$size_ratio" "$size_bytes" "$size_limit"
if [ -n "$exe_bytes" ]; then
  printf '  %-44s %6s  (< 1)     %s vs %s bytes\n' "launcher.exe size / 1 MiB" "$(ratio "$exe_bytes" "$exe_limit")" \
    "$exe_bytes" "$exe_limit"
fi
# Cold reads: "cold NAME: R requests, K KiB (...)"; goals by start.
while read -r _ name r _ k _; do
  [ -n "${name:-}" ] || continue
  case $name in
    first_frame:) goal="(<= 1024 KiB in <= 12)" label="cold first frame: KiB, requests" ;;
    silenced:) goal="(<= 256 KiB in <= 6)  " label="cold silenced start: KiB, requests" ;;
    empty:) goal="(the floor)           " label="  cold empty program (glibc 2.17)" ;;
    *) continue ;;
  esac
  printf '  %-44s %6s  %s  %s requests\n' "$label" "$k" "$goal" "$r"
done <<<"$(grep '^cold ' <<<"$cold_lines" || true)"
grep -q skipped <<<"$cold_lines" && printf '  %-44s %s\n' "cold start reads" "$cold_lines"
# Wine: "first frame (MODE, median of N): minimal A ms, launcher B ms, ratio Rx (goal ...)".
while read -r line; do
  [ -n "$line" ] || continue
  case $line in
    "first frame (warm"*) mode=warm goal="(<= 1.05)" ;;
    "first frame (cold"*) mode=cold goal="(<= 1.3) " ;;
    *) printf '  %-44s %s\n' "Wine first frame" "$line"; continue ;;
  esac
  read -r m l r < <(sed -E 's/.*minimal ([0-9.]+) ms, launcher ([0-9.]+) ms, ratio ([0-9.]+)x.*/\1 \2 \3/' <<<"$line")
  printf '  %-44s %6s  %s %s vs %s ms\n' "Wine $mode first frame / OLE-decoding program" "$r" "$goal" "$l" "$m"
done <<<"$wine_lines"
printf '  %-44s %6s  (<= 2)    %s; memory %s\n' "pointer move / empty handlers" "$dispatch_ratio" \
  "$dispatch_counts" "$memory_status"
