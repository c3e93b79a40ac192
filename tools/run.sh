#!/usr/bin/env bash
# Builds the Linux program and starts it. Without a display it starts a
# virtual one, saves a screenshot of the window, prints its path, and ends
# both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh run
# The tests, benchmarks and fuzzers need the test packages (GoogleTest, the
# system's SDL2), which the run does not install: a build folder of its own
# making is configured without them; one the tests configured keeps them.
tests=$(sed -n 's/^LAUNCHER_BUILD_TESTS:BOOL=//p' build/linux/CMakeCache.txt 2>/dev/null || true)
cmake --preset linux -DLAUNCHER_BUILD_TESTS="${tests:-OFF}" >/dev/null
cmake --build build/linux -j"$(nproc)" --target launcher >/dev/null

# Started from the medium's folder, so that "\Lumar\..." resolves there.
medium=art/medium
if [ -n "${DISPLAY:-}" ]; then
  cd "$medium" && exec ../../build/linux/launcher
fi

# Xvfb takes a free display itself and names it (-displayfd).
number=$(mktemp)
launcher=
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $launcher "$xvfb" 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
[ -s "$number" ] || { echo "Xvfb did not start." >&2; exit 1; }
display=:$(head -n 1 "$number")
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
(cd "$medium" && DISPLAY=$display exec ../../build/linux/launcher) &
launcher=$!
if DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name "Halvex Web Guard 2009" >/dev/null; then
  sleep 0.5
  shot=$(pwd)/build/launcher-screenshot.png
  DISPLAY=$display /usr/bin/import -window root "$shot"
  echo "The launcher ran on a virtual display; its window: $shot"
else
  echo "The launcher did not show its window (see the lines above for why)."
fi
