#!/usr/bin/env bash
# Runs one program in a throwaway desktop a dictation can happen in: Xvfb with openbox, a
# private session bus with the AT-SPI bus and registry (accessibility switched on), a
# Secret Service with an unlocked login keyring, and a PulseAudio server whose default
# sink is "speaker" and whose default source "mic" plays whatever goes into "micfeed".
# Spoken words made with espeak-ng wait in BRINDLECOVE_DICTATION_FEED (48 kHz stereo with
# 0.3 s of silence first, for `paplay -d micfeed`) and, as said, in
# BRINDLECOVE_DICTATION_SPEECH. Everything started here is stopped when the program ends.
#   run-in-dictation-desktop.sh PROGRAM [ARGS...]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../support/x11-session.sh"
source "$HERE/../support/throwaway-pulse.sh"
source "$HERE/../support/secret-service.sh"

x11_session_start atspi
# A user who has assistive technologies on: the program finds the switch set and offers
# no guide, and the toolkit of every window it starts joins the bus.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null

# norewinds: without it the null sinks render in 2 s blocks and drop the start of a clip.
pulse_start "$W/pulse" "$(cat <<PA
load-module module-null-sink sink_name=speaker format=s16le rate=48000 channels=2 norewinds=1 sink_properties=device.description=Speaker
load-module module-null-sink sink_name=micfeed format=s16le rate=48000 channels=2 norewinds=1 sink_properties=device.description=MicFeed
load-module module-remap-source source_name=mic master=micfeed.monitor source_properties=device.description=Microphone
set-default-sink speaker
set-default-source mic
PA
)"
PIDS+=("$PULSE_PID")

secret_service_start
PIDS+=("$SECRET_SERVICE_PID")

espeak-ng -w "$W/speech.wav" "Send the report to the team today."
sox "$W/speech.wav" -r 48000 -c 2 -b 16 -e signed-integer "$W/feed.wav" pad 0.3 0
export BRINDLECOVE_DICTATION_SPEECH=$W/speech.wav BRINDLECOVE_DICTATION_FEED=$W/feed.wav

status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
    for log in "$W"/*.log "$W/pulse/pulse.log"; do
        [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
fi
exit "$status"
