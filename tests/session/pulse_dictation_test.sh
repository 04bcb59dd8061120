#!/usr/bin/env bash
# One dictation through the user's default microphone on a throwaway PulseAudio: spoken
# words are played into "mic" once the program records, then the program stops, and the
# recording reaches the recognizer. Without a recording, espeak-ng speaks a sentence.
# Usage: pulse_dictation_test.sh PROGRAM [RECORDING.wav]
set -euo pipefail
PROGRAM=$1
SPEECH=${2:-}
W=$(mktemp -d)
PROGRAM_PID=
source "$(dirname "$0")/../support/throwaway-pulse.sh"
cleanup() {
    stop_pid "$PROGRAM_PID"
    pulse_stop
    rm -rf "$W"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
pulse_start "$W" "$(cat <<PA
load-module module-null-sink sink_name=speaker format=s16le rate=48000 channels=2 norewinds=1
load-module module-null-sink sink_name=micfeed format=s16le rate=48000 channels=2 norewinds=1
load-module module-remap-source source_name=mic master=micfeed.monitor
set-default-sink speaker
set-default-source mic
PA
)"
if [ -z "$SPEECH" ]; then
    SPEECH=$W/speech.wav
    espeak-ng -w "$SPEECH" "Hello from the microphone."
fi
mkdir -p "$W/flags"

BRINDLECOVE_FLAGS=$W/flags timeout 150 "$PROGRAM" &
PROGRAM_PID=$!
# The program says it records once its capture has started; its stream on "mic" may come a
# moment later on a busy machine, and words played before it exists are lost.
for _ in $(seq 600); do # bounded: 60 s
    [ -e "$W/flags/recording" ] && recording_from mic && break
    alive "$PROGRAM_PID" || break
    sleep 0.1
done
if [ -e "$W/flags/recording" ] && recording_from mic; then
    timeout 60 paplay -d micfeed "$SPEECH"
    touch "$W/flags/fed"
fi
status=0
wait "$PROGRAM_PID" || status=$?
PROGRAM_PID=
exit "$status"
