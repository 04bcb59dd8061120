#!/usr/bin/env bash
# The user's default microphone is the one recorded: a throwaway PulseAudio (no sound card,
# no D-Bus, fine as root) with a silent mono 16 kHz "decoy" source loaded first, so Qt 6.4
# would pick it, and the default source "mic" (48 kHz stereo) fed with speech made here.
# The capture program checks the device facts and that the speech came out bit-exact.
# Usage: pulse_mic_test.sh CAPTURE_PROGRAM
set -euo pipefail
CAPTURE=$1
W=$(mktemp -d)
PULSE_PID= CAPTURE_PID=

alive() { local st; st=$(cat "/proc/$1/stat" 2>/dev/null) || return 1; [[ $st != *") Z "* ]]; }
stop_pid() { # bounded: 5 s, then SIGKILL
    local p=$1
    [ -n "$p" ] || return 0
    kill -TERM "$p" 2>/dev/null || return 0
    for _ in $(seq 50); do alive "$p" || break; sleep 0.1; done
    alive "$p" && kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null || true
}
cleanup() {
    stop_pid "$CAPTURE_PID"
    stop_pid "$PULSE_PID"
    rm -rf "$W"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$W/run
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
export PULSE_COOKIE=$W/cookie PULSE_CLIENTCONFIG=$W/client.conf
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR/pulse" "$W/home/.config/pulse"
chmod 700 "$XDG_RUNTIME_DIR"
echo 'autospawn = no' >"$PULSE_CLIENTCONFIG"
printf 'default-sample-rate = 48000\ndefault-sample-format = s16le\ndefault-sample-channels = 2\n' \
    >"$W/home/.config/pulse/daemon.conf"
# norewinds: without it the null sinks render in 2 s blocks and drop the start of a clip.
cat >"$W/test.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native
load-module module-null-sink sink_name=speaker format=s16le rate=48000 channels=2 norewinds=1 sink_properties=device.description=CI-Speaker
load-module module-null-sink sink_name=decoyfeed format=s16le rate=16000 channels=1 norewinds=1 sink_properties=device.description=CI-DecoyFeed
load-module module-remap-source source_name=decoy master=decoyfeed.monitor source_properties=device.description=CI-Decoy
load-module module-null-sink sink_name=micfeed format=s16le rate=48000 channels=2 norewinds=1 sink_properties=device.description=CI-MicFeed
load-module module-remap-source source_name=mic master=micfeed.monitor source_properties=device.description=CI-Microphone
set-default-sink speaker
set-default-source mic
PA
HOME=$W/home XDG_CONFIG_HOME=$W/home/.config \
    pulseaudio -n -F "$W/test.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --realtime=no --high-priority=no --log-level=notice --log-target=file:"$W/pulse.log" </dev/null &
PULSE_PID=$!
for _ in $(seq 100); do # bounded: 10 s
    pactl info >/dev/null 2>&1 && break
    alive "$PULSE_PID" || break
    sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "pulseaudio did not come up:" >&2; cat "$W/pulse.log" >&2; exit 1; }

source_index() { pactl list short sources | awk -v s="$1" '$2==s{print $1}'; }
DECOY=$(source_index decoy) MIC=$(source_index mic)
[ "$DECOY" -lt "$MIC" ] || { echo "the decoy ($DECOY) must come before mic ($MIC)" >&2; exit 1; }
[ "$(pactl get-default-source)" = mic ] || { echo "mic is not the default source" >&2; exit 1; }

# The clip as played is the reference: 0.3 s of silence first, so nothing is lost while
# the null sink's first block is rendered.
espeak-ng -w "$W/speech.wav" "The chosen microphone is the one recorded."
sox "$W/speech.wav" -r 48000 -c 2 -b 16 -e signed-integer "$W/feed.wav" pad 0.3 0
sox "$W/feed.wav" -t raw "$W/reference.raw"

BRINDLECOVE_MIC_REFERENCE=$W/reference.raw BRINDLECOVE_MIC_FED=$W/fed \
    timeout 90 "$CAPTURE" &
CAPTURE_PID=$!

# Play only once the program records from "mic" (the remap's own output is always listed,
# hence the filter on the source index); a real microphone keeps nothing from before.
recording=no
for _ in $(seq 300); do # bounded: 30 s
    if pactl list short source-outputs | awk -v s="$MIC" '$2==s{f=1} END{exit !f}'; then
        recording=yes
        break
    fi
    alive "$CAPTURE_PID" || break
    sleep 0.1
done
if [ "$recording" = yes ]; then
    timeout 60 paplay -d micfeed "$W/feed.wav"
    touch "$W/fed"
else
    echo "nothing recorded from mic" >&2
fi
status=0
wait "$CAPTURE_PID" || status=$?
CAPTURE_PID=
[ "$recording" = yes ] && exit "$status"
exit 1
