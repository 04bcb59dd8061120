#!/usr/bin/env bash
# Dictation benchmark: the end-to-end dictation of tests/e2e run RUNS times (20 unless
# given) in one program against fakes that answer at once, in the same throwaway desktop.
# Reports the median time from the start command to the microphone capturing and from the
# stop command to the text in the target window, and the resident memory across the runs.
# With --shortcut the dictations are started and stopped by tapping Right Control through
# the X server (the release is the trigger) instead of the recording command.
#   bench/dictation.sh [RUNS] [--shortcut]
set -euo pipefail
MODE=--runs
[ "${2:-}" = --shortcut ] && MODE=--shortcut-runs
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/bench-dictation"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLECOVE_TESTS=ON >/dev/null
cmake --build "$BUILD" --target dictation_driver insertion_qt_text_target >/dev/null

"$ROOT/tests/e2e/run-in-dictation-desktop.sh" "$BUILD/tests/e2e/dictation_driver" \
    "$BUILD/tests/insertion/insertion_qt_text_target" "$MODE" "${1:-20}"
