#!/usr/bin/env bash
# The first launch as a new user meets it: a fresh home under openbox. With `panel`, a
# 1920 x 1080 screen with a panel along the top that reserves its strip, as desktop panels
# do: the Control Center, the accessibility guide and the sign-in window must open inside the
# work area the window manager publishes, and apart, which this screen has room for. With
# `tray`, a 1280 x 800 screen with a tray host in the top right corner that reserves nothing
# (the work area is the whole screen) and too small to hold the windows apart: none of them
# may open under the tray.
# Usage: x11_first_run_test.sh PROGRAM panel|tray
set -euo pipefail
PROGRAM=$1
MODE=$2
[ "$MODE" = panel ] && export X11_SCREEN_SIZE=1920x1080
source "$(dirname "$0")/../support/x11-session.sh"
x11_session_start
export FONTCONFIG_FILE="$(dirname "$0")/../support/fonts.conf"

work_area() { xprop -root _NET_WORKAREA | grep -oE '[0-9]+' | head -4 | tr '\n' ' '; }
if [ "$MODE" = panel ]; then
    trayer --edge top --align right --widthtype percent --width 100 --height 32 --SetDockType true \
        --SetPartialStrut true --tint 0x2b2b2f >"$W/trayer.log" 2>&1 &
    PIDS+=($!)
    wait_for 10000 bash -c '[[ $(xprop -root _NET_WORKAREA) == *"= 0, 32, 1920, 1048"* ]]'
else
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
        --tint 0x2b2b2f >"$W/trayer.log" 2>&1 &
    PIDS+=($!)
    # The tree read whole before it is searched (see window_shown): under pipefail a pipe into
    # grep -q fails whenever xwininfo writes again after grep has found the class and left.
    tray_shown() { grep -q '("panel" "trayer")' <<<"$(xwininfo -root -tree)"; }
    wait_for 10000 tray_shown
fi

"$PROGRAM" >"$W/program.log" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)

# Our windows as the window manager frames them: x y width height title, one a line.
frames() {
    local id info title
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        info=$(xwininfo -id "$id")
        grep -q IsViewable <<<"$info" || continue
        title=$(xwininfo -id "$id" -children | grep -o '"Brindlecove[^"]*"' | head -1) || continue
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
             END {print x, y, w, h}' <<<"$info" | tr '\n' ' '
        echo "$title"
    done
}
three_windows() { [ "$(frames | wc -l)" -eq 3 ]; }
wait_for 60000 three_windows
# Windows opening together may still move aside for the last one: wait until they stand still.
previous=""
for _ in $(seq 40); do
    sleep 0.5
    now=$(frames | sort)
    [ "$now" = "$previous" ] && break
    previous=$now
done

echo "work area: $(work_area)"
echo "$previous"
status=0
if [ "$MODE" = panel ]; then
    read -r ax ay aw ah <<<"$(work_area)"
    apart=1
else
    # The whole screen below the tray's strip: the tray grows with the icons it docks.
    ax=0 ay=32 aw=1280 ah=768 apart=0
fi
awk -v ax="$ax" -v ay="$ay" -v aw="$aw" -v ah="$ah" -v apart="$apart" '
    { x[NR]=$1; y[NR]=$2; w[NR]=$3; h[NR]=$4; $1=$2=$3=$4=""; name[NR]=$0 }
    END {
        bad = 0
        for (i = 1; i <= NR; i++) {
            if (x[i] < ax || y[i] < ay || x[i] + w[i] > ax + aw || y[i] + h[i] > ay + ah) {
                print "outside the area:" name[i]; bad = 1
            }
            for (j = 1; apart && j < i; j++)
                if (x[i] < x[j] + w[j] && x[j] < x[i] + w[i] && y[i] < y[j] + h[j] && y[j] < y[i] + h[i]) {
                    print "overlapping:" name[i] " and" name[j]; bad = 1
                }
        }
        exit bad
    }' <<<"$previous" || status=1
stop_pid "$PROGRAM_PID"
[ $status -eq 0 ] || { echo "--- program log" >&2; tail -20 "$W/program.log" >&2; }
exit $status
