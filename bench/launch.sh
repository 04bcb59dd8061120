#!/usr/bin/env bash
# Launch benchmark: builds an optimised program, starts Xvfb on a free display and runs
# launch_bench against it with a throwaway home for every start.
#   bench/launch.sh [RUNS]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/bench-release"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLECOVE_TESTS=OFF \
    -DBRINDLECOVE_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" --target brindlecove launch_bench >/dev/null

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

DISPLAY=":$display" "$BUILD/bench/launch_bench" "$BUILD/src/app/brindlecove" "${1:-5}"
