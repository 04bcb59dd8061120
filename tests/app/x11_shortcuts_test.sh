#!/usr/bin/env bash
# The global shortcuts against a real X server: Xvfb and openbox from the shared session,
# keys typed through XTest by the check itself.
# Usage: x11_shortcuts_test.sh CHECK
set -euo pipefail
CHECK=$1
source "$(dirname "$0")/../support/x11-session.sh"
x11_session_start
QT_QPA_PLATFORM=offscreen timeout 120 "$CHECK"
