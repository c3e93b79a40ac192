#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on), replays every saved regression input, then
# fuzzes each target for a bounded time from its committed starting inputs.
# Each target is a case of the harness (tests/harness/harness.sh) and, under
# CTest, a test of its own: `ctest -R fuzz.reg_data`.
#
#   tests/fuzz/run_fuzzers.sh SECONDS_PER_TARGET OUT_DIR [TARGET...]
#       (no TARGET: all of them; build/fuzz is the usual OUT_DIR)
#
# Targets: wine_registry (Wine's registry file parsed and every key walked),
# reg_data (registry data rendered as text; first four bytes the type code),
# command_line (Windows command-line splitting and what is really started),
# picture_limits (a picture's size from its header, and the limits),
# picture_decoder (the Linux program's decoding with libjpeg-turbo, libpng
# and giflib, Debian's static libraries of this machine, as linked in).
# A crashing input is left in OUT_DIR/artifacts/TARGET/; copy it into
# tests/fuzz/regressions/TARGET/ to replay it on every run.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../harness/harness.sh
source "$source_dir/tests/harness/harness.sh"
[[ $# -ge 2 ]] || { echo "usage: $0 SECONDS_PER_TARGET OUT_DIR [TARGET...]" >&2; exit 2; }
seconds=$1
mkdir -p "$2"
out=$(realpath "$2")
cxx=${CXX_FUZZ:-clang++}
command -v "$cxx" >/dev/null || { echo "missing $cxx (packages clang, libclang-rt-14-dev)" >&2; exit 2; }

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$source_dir" -I"$source_dir/tests")
multiarch=$("$cxx" -print-multiarch 2>/dev/null || true)
# The decoders as third_party/parts.txt lists them: each static library, and
# the folders of its headers.
decoders=()
while IFS='|' read -r _ _ kind _ _ library headers _; do
  [[ $kind == static ]] || continue
  IFS=',' read -r -a files <<<"${headers//%m/$multiarch}"
  for header in "${files[@]}"; do
    folder=$(dirname "$header")
    [[ $folder == . ]] || decoders+=("-I/usr/include/$folder")
  done
  decoders+=("/usr/lib/$multiarch/$library")
done < <(grep -v '^#' "$source_dir/third_party/parts.txt")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# fuzz_target TARGET MAX_LEN SOURCES [LIBRARIES]: built, its regressions
# replayed, then fuzzed for the run's seconds.
fuzz_target() {
  local target=$1 max_len=$2 sources=$3 libraries=${4:-}
  local binary=$out/${target}_fuzz log=$out/$target.log
  cd "$source_dir" || fail "no source folder"
  # shellcheck disable=SC2086
  "$cxx" "${flags[@]}" "tests/fuzz/${target}_fuzz.cpp" $sources $libraries -o "$binary" \
    2>"$out/$target.build.log" || fail "does not build (see $out/$target.build.log)"

  local regressions=tests/fuzz/regressions/$target
  if [[ -d $regressions && -n $(ls -A "$regressions") ]]; then
    "$binary" "$regressions"/* >"$log" 2>&1 || fail "a saved regression input fails again (see $log)"
    echo "fuzz $target: $(ls "$regressions" | wc -l) regression inputs replayed"
  fi

  # New inputs go to a scratch corpus; the committed inputs stay as they are.
  mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
  "$binary" "$out/corpus/$target" "tests/fuzz/corpus/$target" -max_total_time="$seconds" \
    -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target/" >"$log" 2>&1
  local status=$? execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  if ((status != 0)); then
    grep -m3 -E 'ERROR: |runtime error|deadly signal' "$log" | sed 's/^/    /'
    fail "found a fault after ${execs:-?} runs (status $status); inputs in $out/artifacts/$target/, log $log"
  fi
  echo "fuzz $target: ${execs:-?} runs in $seconds s, nothing found"
}

# Building and fuzzing take the seconds given and about a minute more.
H_DEADLINE=$((seconds + 240))
h_begin fuzz "${@:3}"
h_case wine_registry fuzz_target wine_registry 16384 "host/linux/registry/wine_registry.cpp host/linux/regular_file.cpp detection/registry_reader.cpp tests/fakes/fake_system.cpp host/engine/environment_expansion.cpp"
h_case reg_data fuzz_target reg_data 4096 "detection/registry_reader.cpp tests/fakes/fake_system.cpp host/engine/environment_expansion.cpp"
h_case command_line fuzz_target command_line 1024 "host/linux/command_line.cpp host/linux/process_hygiene.cpp"
h_case picture_limits fuzz_target picture_limits 4096 "host/engine/picture_limits.cpp"
h_case picture_decoder fuzz_target picture_decoder 16384 "host/linux/picture_decoder.cpp host/engine/picture_limits.cpp" "${decoders[*]} -lm"
h_finish
