# Sourced by the benchmark scripts: starts Xvfb on a display it picks itself (-displayfd)
# and exports DISPLAY; the server ends with the script.
xvfb_fifo=$(mktemp -u)
mkfifo "$xvfb_fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$xvfb_fifo" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$xvfb_fifo"' EXIT
read -r xvfb_display <"$xvfb_fifo"
export DISPLAY=":$xvfb_display"
