# Sourced by tests that need a PulseAudio server of their own (no sound card, no D-Bus, fine
# as root): `pulse_start DIR MODULES` starts one in DIR with the native protocol and the
# given module lines, exports what clients need to reach it (and only it) and waits until
# it answers; `pulse_stop` ends it. `alive` and `stop_pid` help with other processes too.

alive() { local st; st=$(cat "/proc/$1/stat" 2>/dev/null) || return 1; [[ $st != *") Z "* ]]; }

stop_pid() { # bounded: 5 s, then SIGKILL
    local p=$1
    [ -n "$p" ] || return 0
    kill -TERM "$p" 2>/dev/null || return 0
    for _ in $(seq 50); do alive "$p" || break; sleep 0.1; done
    alive "$p" && kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null || true
}

# The index of the source named $1, and whether some program records from it (a program's
# capture counts as started only once its stream is there: sound played before is lost).
source_index() { pactl list short sources | awk -v s="$1" '$2==s{print $1}'; }
recording_from() { pactl list short source-outputs | awk -v s="$(source_index "$1")" '$2==s{f=1} END{exit !f}'; }

PULSE_PID=
pulse_start() {
    local dir=$1 modules=$2
    export XDG_RUNTIME_DIR=$dir/run
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    export PULSE_COOKIE=$dir/cookie PULSE_CLIENTCONFIG=$dir/client.conf
    mkdir -p "$XDG_RUNTIME_DIR/pulse" "$dir/home/.config/pulse"
    chmod 700 "$XDG_RUNTIME_DIR"
    echo 'autospawn = no' >"$PULSE_CLIENTCONFIG"
    printf 'default-sample-rate = 48000\ndefault-sample-format = s16le\ndefault-sample-channels = 2\n' \
        >"$dir/home/.config/pulse/daemon.conf"
    printf 'load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n%s\n' \
        "$XDG_RUNTIME_DIR/pulse/native" "$modules" >"$dir/server.pa"
    HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config \
        pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --realtime=no --high-priority=no --log-level=notice --log-target=file:"$dir/pulse.log" </dev/null &
    PULSE_PID=$!
    for _ in $(seq 300); do # bounded: 30 s, for a busy machine
        pactl info >/dev/null 2>&1 && return 0
        alive "$PULSE_PID" || break
        sleep 0.1
    done
    echo "pulseaudio did not come up:" >&2
    cat "$dir/pulse.log" >&2
    return 1
}

pulse_stop() {
    stop_pid "$PULSE_PID"
    PULSE_PID=
}
