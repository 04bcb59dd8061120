#!/usr/bin/env bash
# The cue sounds reach the default output at the cue volume: a throwaway PulseAudio with a
# null sink whose monitor is recorded while the cue player plays. The cues peak at half of
# full scale, so at the cue volume of 0.42 the sink hears about 0.21 (a little less where
# resampling smooths the peak). A second cue stops the first.
# Usage: pulse_cue_test.sh PLAYER
set -euo pipefail
PLAYER=$1
W=$(mktemp -d)
RECORDER_PID=
source "$(dirname "$0")/../support/throwaway-pulse.sh"
source "$(dirname "$0")/../support/time-limits.sh"
cleanup() {
    stop_pid "$RECORDER_PID"
    pulse_stop
    rm -rf "$W"
}
trap cleanup EXIT

pulse_start "$W" "$(cat <<PA
load-module module-null-sink sink_name=speaker format=s16le rate=48000 channels=2 norewinds=1
set-default-sink speaker
PA
)"

fail() { echo "FAIL: $*" >&2; exit 1; }
recorder_connected() { [[ $(pactl list source-outputs) == *"application.process.id = \"$RECORDER_PID\""* ]]; }
# capture NAME ARGS...: what the sink played while the player ran with ARGS.
capture() {
    local name=$1
    shift
    parecord -d speaker.monitor --rate=48000 --channels=2 --format=s16le --latency-msec=20 \
        --file-format=wav "$W/$name.wav" &
    RECORDER_PID=$!
    # On a loaded machine the recorder can take longer than any fixed pause to connect, and
    # a short cue played before its stream exists is lost: wait for the stream itself.
    for _ in $(seq 300); do # bounded: 30 s
        recorder_connected && break
        sleep 0.1
    done
    recorder_connected || fail "the recorder never connected"
    timeout 30 "$PLAYER" "$@" >"$W/$name.out"
    sleep 0.2
    stop_pid "$RECORDER_PID"
    RECORDER_PID=
}
peak() { sox "$@" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }
between() { awk -v x="$1" -v lo="$2" -v hi="$3" 'BEGIN {exit !(x >= lo && x <= hi)}'; }
calc() { awk "BEGIN {print $1}"; }

# Every cue is heard, the shortest too.
for cue in Tink Pop cue-1-minimal-start cue-1-minimal-stop cue-2-chime-start cue-2-chime-stop \
    cue-6-analog-start cue-6-analog-stop cue-3-bubble-start cue-3-bubble-stop; do
    capture "$cue" "$cue" "$cue"
    between "$(peak "$W/$cue.wav")" 0.17 0.23 || fail "$cue peaked at $(peak "$W/$cue.wav")"
done
capture bell missing-cue Glass
[ "$(cat "$W/bell.out")" = bell ] || fail "no bell for a sound the program lacks"
[ "$(peak "$W/bell.wav")" = 0.000000 ] || fail "something played instead of the bell"

# When the player played its second cue, in seconds after the first.
again() { awk '/^again after/ {print $3 / 1000}' "$W/$1.out"; }
# The chime alone still rings 0.6 s after it began; stopped by the pop (150 ms in, or when
# the player says) it is silent 0.45 s after that.
capture alone cue-2-chime-start ""
capture stopped cue-2-chime-start "" "" Pop
ringing() { sox "$W/$1.wav" -p silence 1 0.005 1% | sox - -n trim "$2" 0.4 stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }
between "$(ringing alone 0.6)" 0.01 1 || fail "the chime alone is already silent ($(ringing alone 0.6))"
quiet_from=$(awk -v d="$(again stopped)" 'BEGIN {print d + 0.45}')
between "$(ringing stopped "$quiet_from")" 0 0.002 ||
    fail "the chime went on after the next cue ($(ringing stopped "$quiet_from") at $quiet_from s)"

# The same cue again starts over: played again 400 ms later (later still when the timer
# fires late on a busy machine; the player says when), the chime's first note strikes a
# second time. The first play sounds no longer than that before it (and the 100 ms the output
# buffers ahead), far less than its whole length (queued behind it), and the second rings as
# long as the chime alone. Sound is counted without the moments where the output ran dry.
capture twice --after 400 cue-2-chime-start "" cue-2-chime-start ""
later=$(again twice)
plays() { sox "$W/$1.wav" -t dat - remix 1 | awk -v F=1046.5 -f "$(dirname "$0")/cue_onsets.awk" >"$W/$1.plays"; }
sound() { awk '/^sound/ {print $2}' "$W/$1.plays"; }
onsets() { awk '/^onset/ {print $2}' "$W/$1.plays" | xargs; }
plays alone
plays twice
[ "$(onsets alone | wc -w)" = 1 ] || fail "the chime alone struck at $(onsets alone) s"
read -r first second rest <<<"$(onsets twice)"
[ -n "$second" ] && [ -z "$rest" ] ||
    fail "the chime played again $later s later struck at $(onsets twice) s of sound"
heard=$(calc "$second - $first")
between "$heard" 0 "$(calc "$later + $(stretched_ms 150) / 1000")" ||
    fail "the chime played again $later s later started over only after $heard s of the first"
between "$heard" 0 "$(calc "$(sound alone) - 0.25")" ||
    fail "the chime played again waited for the first ($heard s of it, $(sound alone) s alone)"
rang=$(calc "$(sound twice) - $second")
between "$rang" "$(calc "$(sound alone) - 0.1")" "$(calc "$(sound alone) + 0.1")" ||
    fail "the chime played again rang $rang s ($(sound alone) s alone)"
# One player plays the same cue many times in a run, as over a day of dictations: each one
# is heard (PulseAudio's output could otherwise shrink its buffer with every start until it
# went silent).
capture repeated --times 12 Pop Pop
bursts=$(sox "$W/repeated.wav" -t dat - remix 1 |
    awk '!/^;/ { v = $2 < 0 ? -$2 : $2; if (v > 0.05) { if (!n || $1 - last > 0.15) n++; last = $1 } } END { print n + 0 }')
[ "$bursts" = 12 ] || fail "the pop played 12 times was heard $bursts times"
echo "cue playback on PulseAudio: ok"
