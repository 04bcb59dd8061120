#!/usr/bin/env bash
# Dictation benchmark: the end-to-end dictation of tests/e2e run RUNS times (200 unless
# given) in one program against fakes that answer at once, in the same throwaway desktop
# (Xvfb on a display it picks with -displayfd). Reports the median time from the start
# command to the microphone capturing and from the stop command to the text in the target
# window, and the resident memory and heap in use across the runs. With --shortcut the
# dictations are started and stopped by tapping Right Control through the X server (the
# release is the trigger) instead of the recording command. Builds only these targets, in
# the optimised build of scripts/test (build/plain).
#   bench/dictation.sh [RUNS] [--shortcut]
set -euo pipefail
MODE=--runs
[ "${2:-}" = --shortcut ] && MODE=--shortcut-runs
source "$(dirname "$0")/../scripts/common.sh"
configure_plain_build >/dev/null
cmake --build "$PLAIN" --target dictation_driver insertion_qt_text_target >/dev/null

"$ROOT/tests/e2e/run-in-dictation-desktop.sh" "$PLAIN/tests/e2e/dictation_driver" \
    "$PLAIN/tests/insertion/insertion_qt_text_target" "$MODE" "${1:-200}"
