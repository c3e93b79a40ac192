#!/usr/bin/env bash
# Builds everything and runs every test: unit tests of the core against the
# fakes, tests of each real host, fuzzing, the end-to-end tests of the Linux
# program under Xvfb and of the Windows program under Wine; the unit and host
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# One ctest run does it all: the Windows program, the ARM64 program, the
# medium and the sanitizers' build are tests of it too (tests/builds), made
# beside the other tests. Four at a time on two cores: most tests wait on a
# window, a server or a clock; what must have the machine alone is RUN_SERIAL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh test

cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)"
ctest --test-dir build/linux --output-on-failure -j4
echo "== the test command took $SECONDS s"
