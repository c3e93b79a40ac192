#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on), replays every saved regression input, then
# fuzzes each target for a bounded time from its committed starting inputs.
#
#   tests/fuzz/run_fuzzers.sh [SECONDS_PER_TARGET] [OUT_DIR]
#       (defaults: 30 seconds, build/fuzz)
#
# Targets: wine_registry (Wine's registry file parsed and every key walked),
# reg_data (registry data rendered as text; first four bytes the type code),
# command_line (Windows command-line splitting and what is really started),
# picture_limits (a picture's size from its header, and the limits),
# picture_decoder (the Linux program's decoding with libjpeg-turbo, libpng
# and giflib, Debian's static libraries of this machine, as linked in).
# A crashing input is left in OUT_DIR/artifacts/TARGET/; copy it into
# tests/fuzz/regressions/TARGET/ to replay it on every run.
# Prints "fuzz: N passed, M failed" and exits non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
seconds=${1:-30}
out=${2:-build/fuzz}
cxx=${CXX_FUZZ:-clang++}
command -v "$cxx" >/dev/null || { echo "missing $cxx (packages clang, libclang-rt-14-dev)" >&2; exit 1; }
mkdir -p "$out"
out=$(realpath "$out")

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$source_dir" -I"$source_dir/tests")
declare -A sources=(
  [wine_registry]="host/linux/registry/wine_registry.cpp host/linux/regular_file.cpp detection/registry_reader.cpp tests/fakes/fake_system.cpp host/engine/environment_expansion.cpp"
  [reg_data]="detection/registry_reader.cpp tests/fakes/fake_system.cpp host/engine/environment_expansion.cpp"
  [command_line]="host/linux/command_line.cpp host/linux/process_hygiene.cpp"
  [picture_limits]="host/engine/picture_limits.cpp"
  [picture_decoder]="host/linux/picture_decoder.cpp host/engine/picture_limits.cpp"
)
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
done < <(grep -v '^#' third_party/parts.txt)
declare -A libraries=(
  [picture_decoder]="${decoders[*]} -lm"
)
declare -A max_len=([wine_registry]=16384 [reg_data]=4096 [command_line]=1024 [picture_limits]=4096
                   [picture_decoder]=16384)
targets=(wine_registry reg_data command_line picture_limits picture_decoder)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
passed=0
failed=0
for target in "${targets[@]}"; do
  binary=$out/${target}_fuzz
  log=$out/$target.log
  # shellcheck disable=SC2086
  if ! "$cxx" "${flags[@]}" "tests/fuzz/${target}_fuzz.cpp" ${sources[$target]} ${libraries[$target]:-} -o "$binary" 2>"$out/$target.build.log"; then
    echo "fuzz $target: does not build (see $out/$target.build.log)"
    failed=$((failed + 1))
    continue
  fi

  regressions=tests/fuzz/regressions/$target
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$binary" "$regressions"/* >"$log" 2>&1; then
      echo "fuzz $target: a saved regression input fails again (see $log)"
      failed=$((failed + 1))
      continue
    fi
    echo "fuzz $target: $(ls "$regressions" | wc -l) regression inputs replayed"
  fi

  # New inputs go to a scratch corpus; the committed inputs stay as they are.
  mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
  "$binary" "$out/corpus/$target" "tests/fuzz/corpus/$target" -max_total_time="$seconds" \
    -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target/" >"$log" 2>&1
  status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ${execs:-?} runs in ${seconds} s, nothing found"
    passed=$((passed + 1))
  else
    echo "fuzz $target: FAILED after ${execs:-?} runs (status $status); inputs in $out/artifacts/$target/, log $log"
    grep -m3 -E 'ERROR: |runtime error|deadly signal' "$log" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
