#!/usr/bin/env bash
# Output ducking on a real sound server: a throwaway PulseAudio with two null sinks. The
# default sink is lowered and the program dies; after the default moved to the other sink,
# the launch repair restores the lowered one (and only it); then a whole cycle restores.
# Usage: pulse_ducking_test.sh PROGRAM
set -euo pipefail
PROGRAM=$1
W=$(mktemp -d)
source "$(dirname "$0")/../support/throwaway-pulse.sh"
cleanup() {
    pulse_stop
    rm -rf "$W"
}
trap cleanup EXIT

pulse_start "$W" "$(cat <<PA
load-module module-null-sink sink_name=speaker format=s16le rate=48000 channels=2 norewinds=1
load-module module-null-sink sink_name=headphones format=s16le rate=48000 channels=2 norewinds=1
set-default-sink speaker
PA
)"
# The program's own settings, where the snapshot lives.
export HOME=$W/user XDG_CONFIG_HOME=$W/user/config XDG_DATA_HOME=$W/user/data XDG_CACHE_HOME=$W/user/cache
mkdir -p "$HOME"
SETTINGS=$XDG_CONFIG_HOME/Brindlecove/Preferences/com.quolmar.brindlecove.json

fail() { echo "FAIL: $*" >&2; exit 1; }
# The raw volume of each channel, e.g. "52429 26214".
volumes() { pactl get-sink-volume "$1" | grep -oE '[0-9]+ / ' | awk '{printf "%s%s", sep, $1; sep=" "}'; }
near() { [ $(($1 - $2)) -le 16 ] && [ $(($2 - $1)) -le 16 ]; }
expect_volumes() { # SINK LEFT RIGHT: the left exact, the right within a rounding step
    local got left right
    got=$(volumes "$1")
    read -r left right <<<"$got"
    [ "$left" = "$2" ] && near "$right" "$3" || fail "$1 is at $got, expected $2 $3"
}
has_snapshot() { [ -f "$SETTINGS" ] && grep -q 'recordingSystemVolumeRecoverySnapshot.v1' "$SETTINGS"; }

# 80 % on the left, 40 % on the right: lowering keeps the balance.
pactl set-sink-volume speaker 52429 26214
"$PROGRAM" lower
expect_volumes speaker 9830 4915
expect_volumes headphones 65536 65536
has_snapshot || fail "no snapshot after lowering"

pactl set-default-sink headphones
log=$("$PROGRAM" repair)
echo "$log"
[ "$log" = "BrindlecoveVolumeRecovery snapshot=found action=restore restored=1 status=0" ] || fail "repair said: $log"
expect_volumes speaker 52429 26214
expect_volumes headphones 65536 65536
has_snapshot && fail "snapshot kept after the repair"

pactl set-default-sink speaker
"$PROGRAM" cycle || fail "the cycle did not restore"
expect_volumes speaker 52429 26214
has_snapshot && fail "snapshot kept after the cycle"
echo "ducking on PulseAudio: ok"
