#!/usr/bin/env bash
# The capsule in a real X11 session with openbox: a Qt text window lies under the capsule's
# default place and is active; the check program shows the capsule's presentations and
# clicks around it, typing into the text window after each step.
# Usage: x11_focus_test.sh CHECK TARGET LSAN_SUPPRESSIONS FONTCONFIG_FILE
set -euo pipefail
CHECK=$1 TARGET=$2 SUPPRESSIONS=$3
source "$(dirname "$0")/../support/x11-session.sh"
x11_session_start
export LSAN_OPTIONS="suppressions=$SUPPRESSIONS" FONTCONFIG_FILE=$4

# 1280 x 800 screen: the capsule's default place is around x 535...745, y 42...96.
"$TARGET" capsule-focus-target 340 0 600 300 >"$W/target.out" 2>"$W/target.err" &
PIDS+=($!)
wait_for 30000 window_shown capsule-focus-target || { tail -n5 "$W/target.err"; exit 1; }
target_window=$(xwininfo -name capsule-focus-target | awk '/Window id:/ {print $4}')

run_check() { timeout 60 "$CHECK" "$target_window" "$W/target.out"; }
check "the capsule never takes the focus" run_check

echo "$PASS passed, $FAIL failed"
[ "$FAIL" -eq 0 ]
