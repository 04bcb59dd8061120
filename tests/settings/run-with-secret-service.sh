#!/usr/bin/env bash
# Runs one program against a private Secret Service: its own session bus and a
# gnome-keyring whose login keyring is created and unlocked with a throwaway password, in a
# throwaway home. Everything it starts is stopped and removed when it ends.
#   run-with-secret-service.sh PROGRAM [ARGS...]
set -euo pipefail

if [ "${BRINDLECOVE_PRIVATE_SECRET_SERVICE:-}" != "1" ]; then
    [ $# -ge 1 ] || { echo "usage: $0 PROGRAM [ARGS...]" >&2; exit 2; }
    for tool in dbus-run-session gnome-keyring-daemon gdbus; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/brindlecove-secret-service-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/home/.local/share/keyrings" "$work/runtime"
    chmod 700 "$work/home" "$work/runtime"
    # The bus goes away with dbus-run-session, and the keyring daemon with the bus.
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
        BRINDLECOVE_PRIVATE_SECRET_SERVICE=1 \
        timeout --kill-after=10 240 dbus-run-session -- "$0" "$@" </dev/null || status=$?
    exit "$status"
fi

# Inside the private session bus.
source "$(dirname "$0")/../support/secret-service.sh"
secret_service_start || exit 1
trap 'kill "$SECRET_SERVICE_PID" 2>/dev/null || true' EXIT

status=0
"$@" || status=$?
exit "$status"
