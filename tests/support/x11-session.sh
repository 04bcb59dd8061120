# Sourced by the X11 integration tests: a throwaway home, Xvfb, a private session bus, the
# AT-SPI bus and registry when asked for, and openbox; everything started here is stopped
# when the sourcing script exits. Provides wait_for, stop_pid, check and the counters
# PASS and FAIL; W is the run folder and PIDS the processes to stop.
W=$(mktemp -d)
PIDS=()
PASS=0 FAIL=0

now_ms() { echo $(($(date +%s%N) / 1000000)); }
source "$(dirname "${BASH_SOURCE[0]}")/time-limits.sh"
wait_for() { # wait_for TIMEOUT_MS CMD..., the time stretched on a busy machine
    local deadline=$(($(now_ms) + $(stretched_ms "$1")))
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
x11_session_cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_pid "${PIDS[i]}"; done
    rm -rf "$W"
}
trap x11_session_cleanup EXIT

check() {
    local name=$1 out
    shift
    if out=$("$@" 2>&1); then PASS=$((PASS + 1)); echo "PASS $name"; else FAIL=$((FAIL + 1)); echo "FAIL $name"; fi
    printf '%s\n' "$out" | sed 's/^/     /'
}

# Not a pipe into grep -q: under pipefail, xwininfo killed by SIGPIPE once grep has seen
# the title would count as "not shown" whenever the window tree is long.
window_shown() { grep -q "\"$1\"" <<<"$(xwininfo -root -tree)"; }

# x11_session_start [atspi]; the screen is 1280 x 800 unless X11_SCREEN_SIZE says otherwise.
x11_session_start() {
    mkdir -p -m 700 "$W/home" "$W/xdg" "$W/home/.config" "$W/home/.cache" "$W/home/.local/share"
    export HOME="$W/home" XDG_RUNTIME_DIR="$W/xdg" XDG_CONFIG_HOME="$W/home/.config"
    export XDG_CACHE_HOME="$W/home/.cache" XDG_DATA_HOME="$W/home/.local/share"
    export QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory
    # libxkbcommon-x11 hands strndup() a buffer without a terminating NUL while Qt connects to
    # the X server; the strict check reports that inside the system library, so it is off here.
    if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"; fi
    unset NO_AT_BRIDGE SESSION_MANAGER QT_LINUX_ACCESSIBILITY_ALWAYS_ON

    Xvfb -displayfd 3 -screen 0 "${X11_SCREEN_SIZE:-1280x800}x24" -nolisten tcp -noreset 3>"$W/display" >"$W/xvfb.log" 2>&1 &
    PIDS+=($!)
    wait_for 10000 test -s "$W/display"
    export DISPLAY=":$(head -n1 "$W/display")"

    # Set before any Qt process starts, or libdbus autolaunches a bus that outlives the test.
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$W/bus" --print-address=4 \
        4>"$W/bus.addr" >"$W/dbus.log" 2>&1 &
    PIDS+=($!)
    wait_for 5000 test -s "$W/bus.addr"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$W/bus.addr")

    if [ "${1:-}" = atspi ]; then
        /usr/libexec/at-spi-bus-launcher --launch-immediately >"$W/atspi-bus.log" 2>&1 &
        PIDS+=($!)
        wait_for 5000 has_owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus
        local a11y
        a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
        /usr/libexec/at-spi2-registryd >"$W/registryd.log" 2>&1 &
        PIDS+=($!)
        wait_for 5000 has_owner "$a11y" org.a11y.atspi.Registry
    fi

    # Openbox names itself on the root window long before it is done starting, and a window
    # mapped in between (a panel started at once) may stay unmapped until some other event
    # reaches the manager. Its startup command runs once it manages windows.
    openbox --sm-disable --startup "touch $W/wm-started" >"$W/wm.log" 2>&1 &
    PIDS+=($!)
    wait_for 10000 test -e "$W/wm-started"
}

has_owner() {
    grep -q 'boolean true' <<<"$(dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$2")"
}
