# Sourced by tests that need a Secret Service on the session bus they already have (a
# private one, never the user's): `secret_service_start` starts gnome-keyring with its
# login keyring created and unlocked by a throwaway password, in the throwaway HOME and
# XDG_DATA_HOME, waits until it owns its name and sets SECRET_SERVICE_PID.
SECRET_SERVICE_PID=
secret_service_start() {
    local password reply _
    mkdir -p "${XDG_DATA_HOME:-$HOME/.local/share}/keyrings"
    password=$(head -c 24 /dev/urandom | base64)
    printf '%s' "$password" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    unset password
    for _ in $(seq 1 100); do # bounded: 10 s
        reply=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets 2>/dev/null || true)
        SECRET_SERVICE_PID=$(printf '%s' "$reply" | sed -n 's/.*uint32 \([0-9][0-9]*\).*/\1/p')
        [ -n "$SECRET_SERVICE_PID" ] && return 0
        sleep 0.1
    done
    echo "the Secret Service did not come up" >&2
    return 1
}
