#!/usr/bin/env bash
# A real paste into a real X11 text field: Xvfb, a private session bus, the AT-SPI bus and
# registry, openbox, a Qt target with a text field and a decoy window in front of it. The
# runner pastes through the inserter and checks the verdict and the clipboard restore; this
# script checks the text through the target's own output and that the decoy got nothing.
# Usage: x11_paste_test.sh RUNNER TARGET LSAN_SUPPRESSIONS HELD_MODIFIER_CHECK
set -euo pipefail
RUNNER=$1 TARGET=$2 SUPPRESSIONS=$3 HELD_MODIFIER_CHECK=$4
W=$(mktemp -d)
PIDS=()
PASS=0 FAIL=0

now_ms() { echo $(($(date +%s%N) / 1000000)); }
wait_for() { # wait_for TIMEOUT_MS CMD...
    local deadline=$(($(now_ms) + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        (($(now_ms) < deadline)) || { echo "timeout waiting for: $*" >&2; return 1; }
        sleep 0.05
    done
}
alive() { local st; st=$(cat "/proc/$1/stat" 2>/dev/null) || return 1; [[ $st != *") Z "* ]]; }
stop_pid() {
    local p=$1
    kill -TERM "$p" 2>/dev/null || return 0
    for _ in $(seq 40); do alive "$p" || break; sleep 0.05; done
    alive "$p" && kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null || true
}
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_pid "${PIDS[i]}"; done
    rm -rf "$W"
}
trap cleanup EXIT

mkdir -p -m 700 "$W/home" "$W/xdg" "$W/home/.config" "$W/home/.cache" "$W/home/.local/share"
export HOME="$W/home" XDG_RUNTIME_DIR="$W/xdg" XDG_CONFIG_HOME="$W/home/.config"
export XDG_CACHE_HOME="$W/home/.cache" XDG_DATA_HOME="$W/home/.local/share"
export QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory
export LSAN_OPTIONS="suppressions=$SUPPRESSIONS"
# libxkbcommon-x11 hands strndup() a buffer without a terminating NUL while Qt connects to
# the X server; the strict check reports that inside the system library, so it is off here.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"; fi
unset NO_AT_BRIDGE SESSION_MANAGER QT_LINUX_ACCESSIBILITY_ALWAYS_ON

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$W/display" >"$W/xvfb.log" 2>&1 &
PIDS+=($!)
wait_for 10000 test -s "$W/display"
export DISPLAY=":$(head -n1 "$W/display")"

dbus-daemon --session --nofork --nopidfile --address="unix:path=$W/bus" --print-address=4 \
    4>"$W/bus.addr" >"$W/dbus.log" 2>&1 &
PIDS+=($!)
wait_for 5000 test -s "$W/bus.addr"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$W/bus.addr")

has_owner() {
    grep -q 'boolean true' <<<"$(dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$2")"
}
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$W/atspi-bus.log" 2>&1 &
PIDS+=($!)
wait_for 5000 has_owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus
A11Y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
/usr/libexec/at-spi2-registryd >"$W/registryd.log" 2>&1 &
PIDS+=($!)
wait_for 5000 has_owner "$A11Y" org.a11y.atspi.Registry

openbox --sm-disable >"$W/wm.log" 2>&1 &
PIDS+=($!)
wait_for 5000 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# Not a pipe into grep -q: under pipefail, xwininfo killed by SIGPIPE once grep has seen
# the title would count as "not shown" whenever the window tree is long.
window_shown() { grep -q "\"$1\"" <<<"$(xwininfo -root -tree)"; }
last_text() { grep '^TEXT:' "$1" | tail -n1 | cut -c6-; }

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
    sleep 0.3
    timeout 40 "$RUNNER" "$target" "$text" "$expected" $field || return 1
    sleep 0.2
    [ "$(last_text "$W/$name.target")" = "$text" ] || { echo "target shows: $(last_text "$W/$name.target")"; return 1; }
    ! grep -q '^TEXT:' "$W/$name.decoy" || { echo "the decoy received text"; return 1; }
    stop_pid "$decoy"
    stop_pid "$target"
}

check() {
    local name=$1 out
    shift
    if out=$("$@" 2>&1); then PASS=$((PASS + 1)); echo "PASS $name"; else FAIL=$((FAIL + 1)); echo "FAIL $name"; fi
    printf '%s\n' "$out" | sed 's/^/     /'
}

check "verified through AT-SPI" paste_case atspi yes "Grüße, 世界 ✓ dictated" verified
check "unverified without the target on AT-SPI" paste_case plain no "second line of text" delivered-unverified
check "password field confirmed by its length alone" paste_case secret yes "s3cret words" verified password
check "the paste chord waits for a held modifier" timeout 20 "$HELD_MODIFIER_CHECK"

echo "$PASS passed, $FAIL failed"
[ "$FAIL" -eq 0 ]
