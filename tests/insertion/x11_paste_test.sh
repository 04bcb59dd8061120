#!/usr/bin/env bash
# A real paste into a real X11 text field: Xvfb, a private session bus, the AT-SPI bus and
# registry, openbox, a Qt target with a text field and a decoy window in front of it. The
# runner pastes through the inserter and checks the verdict and the clipboard restore; this
# script checks the text through the target's own output and that the decoy got nothing.
# Usage: x11_paste_test.sh RUNNER TARGET LSAN_SUPPRESSIONS HELD_MODIFIER_CHECK
set -euo pipefail
RUNNER=$1 TARGET=$2 SUPPRESSIONS=$3 HELD_MODIFIER_CHECK=$4
source "$(dirname "$0")/../support/x11-session.sh"
x11_session_start atspi
export LSAN_OPTIONS="suppressions=$SUPPRESSIONS"

last_text() { grep '^TEXT:' "$1" | tail -n1 | cut -c6-; }
shows() { [ "$(last_text "$1")" = "$2" ]; }
# Whether the window the manager made active has that title.
in_front() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }

# paste_case NAME ACCESSIBLE(yes|no) TEXT EXPECTED_DELIVERY [password]
paste_case() {
    local name=$1 accessible=$2 text=$3 expected=$4 field=${5:-} target decoy
    local env_a11y=()
    [ "$accessible" = yes ] && env_a11y=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
    env "${env_a11y[@]}" "$TARGET" "target-$name" $field >"$W/$name.target" 2>"$W/$name.target.err" &
    target=$!
    PIDS+=($target)
    wait_for 30000 window_shown "target-$name" || { tail -n5 "$W/$name.target.err"; return 1; }
    # The decoy opens last and so stands in front: the inserter must bring the target back.
    "$TARGET" "decoy-$name" >"$W/$name.decoy" 2>"$W/$name.decoy.err" &
    decoy=$!
    PIDS+=($decoy)
    wait_for 30000 window_shown "decoy-$name" || { tail -n5 "$W/$name.decoy.err"; return 1; }
    wait_for 30000 in_front "decoy-$name" || { echo "the decoy never came to the front"; return 1; }
    timeout 40 "$RUNNER" "$target" "$text" "$expected" $field || return 1
    # The target prints what its field holds as the text arrives.
    wait_for 10000 shows "$W/$name.target" "$text" || { echo "target shows: $(last_text "$W/$name.target")"; return 1; }
    ! grep -q '^TEXT:' "$W/$name.decoy" || { echo "the decoy received text"; return 1; }
    stop_pid "$decoy"
    stop_pid "$target"
}

check "verified through AT-SPI" paste_case atspi yes "Grüße, 世界 ✓ dictated" verified
check "unverified without the target on AT-SPI" paste_case plain no "second line of text" delivered-unverified
check "password field confirmed by its length alone" paste_case secret yes "s3cret words" verified password
check "the paste chord waits for a held modifier" timeout 20 "$HELD_MODIFIER_CHECK"

echo "$PASS passed, $FAIL failed"
[ "$FAIL" -eq 0 ]
