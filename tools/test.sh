#!/usr/bin/env bash
# Builds everything and runs every test: unit tests of the core against the
# fakes, tests of each real host, fuzzing, the end-to-end tests of the Linux
# program under Xvfb and of the Windows program under Wine; the unit and host
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# The Windows program, the ARM64 program and the medium are CTest fixtures
# (tests/builds), made once inside the run beside the other tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh test
jobs=$(nproc)

echo "== Unit and host tests under the sanitizers"
cmake --preset linux-sanitize >/dev/null
cmake --build --preset linux-sanitize -j"$jobs"
ctest --test-dir build/sanitize -LE 'wine|e2e|stress|fuzz|bench|win32' -j"$jobs" --output-on-failure

echo "== Linux program, all tests"
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$jobs"
ctest --test-dir build/linux --output-on-failure -j2
