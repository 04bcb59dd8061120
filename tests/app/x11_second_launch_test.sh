#!/usr/bin/env bash
# A user closes the first run's three windows (the sign-in window, the accessibility guide and
# the Control Center) with the window manager's close, Alt+F4, and launches the program again:
# the running program must show the Control Center, mapped, on the current desktop and on top.
# Twice, since closing the window it showed must not spoil the next launch either.
# Usage: x11_second_launch_test.sh PROGRAM WINDOW_MANAGER_USER
set -euo pipefail
PROGRAM=$1
USER_TOOL=$2
source "$(dirname "$0")/../support/x11-session.sh"
x11_session_start
export FONTCONFIG_FILE="$(dirname "$0")/../support/fonts.conf"

SIGN_IN="Brindlecove 账号" GUIDE="Brindlecove" CONTROL_CENTER="Brindlecove 控制中心"

"$PROGRAM" >"$W/program.log" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)

# The titles of the windows the window manager manages, one a line.
managed_titles() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST | grep -oE '0x[0-9a-f]+'); do
        xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
    done
}
first_run_windows() {
    local titles
    titles=$(managed_titles)
    grep -qxF "$SIGN_IN" <<<"$titles" && grep -qxF "$GUIDE" <<<"$titles" && grep -qxF "$CONTROL_CENTER" <<<"$titles"
}
wait_for 60000 first_run_windows
for title in "$SIGN_IN" "$GUIDE" "$CONTROL_CENTER"; do
    check "closes \"$title\" with Alt+F4" "$USER_TOOL" close "$title"
done

for launch in 1 2; do
    check "launch $launch after every window was closed exits 0" "$PROGRAM"
    check "launch $launch shows the Control Center" "$USER_TOOL" shown "$CONTROL_CENTER"
    check "and it closes again with Alt+F4" "$USER_TOOL" close "$CONTROL_CENTER"
done
check "the first program still runs" alive "$PROGRAM_PID"

stop_pid "$PROGRAM_PID"
echo "$PASS passed, $FAIL failed"
[ "$FAIL" -eq 0 ] || { echo "--- program log" >&2; tail -20 "$W/program.log" >&2; }
[ "$FAIL" -eq 0 ]
