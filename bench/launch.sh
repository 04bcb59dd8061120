#!/usr/bin/env bash
# Launch benchmark: the program beside a bare Qt program, with an empty history, 10,000 and
# 100,000 records (launch_bench), its history page with an empty history and 10,000 records
# (historypage_bench), then the Control Center at 10,000 records (controlcenter_bench), on
# an Xvfb display of their own. Builds only these targets, in the optimised build of
# scripts/test (build/plain).
#   bench/launch.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
configure_plain_build >/dev/null
cmake --build "$PLAIN" --target brindlecove launch_bench historypage_bench bare_qt controlcenter_bench >/dev/null
source "$ROOT/bench/xvfb.sh"

"$PLAIN/bench/launch_bench" "$PLAIN/src/app/brindlecove" "$PLAIN/bench/bare_qt" "${1:-5}"
"$PLAIN/bench/historypage_bench" --runs "${1:-5}" "$PLAIN/src/app/brindlecove"
"$PLAIN/bench/controlcenter_bench"
