#!/usr/bin/env bash
# The user's default microphone is the one recorded: a throwaway PulseAudio (no sound card,
# no D-Bus, fine as root) with a silent mono 16 kHz "decoy" source loaded first, so Qt 6.4
# would pick it, and the default source "mic" (48 kHz stereo) fed with speech made here.
# The capture program checks the device facts and that the speech came out bit-exact.
# Usage: pulse_mic_test.sh CAPTURE_PROGRAM
set -euo pipefail
CAPTURE=$1
W=$(mktemp -d)
CAPTURE_PID=
source "$(dirname "$0")/../support/throwaway-pulse.sh"
cleanup() {
    stop_pid "$CAPTURE_PID"
    pulse_stop
    rm -rf "$W"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
# norewinds: without it the null sinks render in 2 s blocks and drop the start of a clip.
pulse_start "$W" "$(cat <<PA
load-module module-null-sink sink_name=speaker format=s16le rate=48000 channels=2 norewinds=1 sink_properties=device.description=CI-Speaker
load-module module-null-sink sink_name=decoyfeed format=s16le rate=16000 channels=1 norewinds=1 sink_properties=device.description=CI-DecoyFeed
load-module module-remap-source source_name=decoy master=decoyfeed.monitor source_properties=device.description=CI-Decoy
load-module module-null-sink sink_name=micfeed format=s16le rate=48000 channels=2 norewinds=1 sink_properties=device.description=CI-MicFeed
load-module module-remap-source source_name=mic master=micfeed.monitor source_properties=device.description=CI-Microphone
set-default-sink speaker
set-default-source mic
PA
)"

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
    if recording_from mic; then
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
