#!/usr/bin/env bash
# The tray icon in a real tray host and the taskbar switch under a real window manager:
# Xvfb and openbox from the shared session, Debian's trayer as the XEmbed tray, with a light
# and with a dark panel, each under a light and a dark desktop theme (a light desktop with a
# dark panel is common); then a StatusNotifierWatcher with a host on the session bus, where
# Qt offers a StatusNotifierItem instead.
# Usage: x11_tray_test.sh CHECK WATCHER
set -euo pipefail
CHECK=$1
WATCHER=$2
source "$(dirname "$0")/../support/x11-session.sh"
x11_session_start

# trayer takes the tray and announces itself before it shows its panel; a check started in
# between docks into a host that is still starting. This trayer's panel (the stopped one's
# may outlive it for a moment) being shown means it is done.
panel_shown() { # panel_shown PID
    local id
    for id in $(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1}'); do
        [[ $(xprop -id "$id" _NET_WM_PID) == *" = $1" ]] && grep -q IsViewable <<<"$(xwininfo -id "$id")" && return 0
    done
    return 1
}

tray_with_panel() { # tray_with_panel light|dark
    local tint=0xf2f2f2
    [ "$1" = dark ] && tint=0x2b2b2f
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
        --transparent true --alpha 0 --tint "$tint" >"$W/trayer-$1.log" 2>&1 &
    TRAYER=$!
    PIDS+=($TRAYER)
    wait_for 10000 panel_shown "$TRAYER"
}

for panel in light dark; do
    for theme in light dark; do
        tray_with_panel "$panel"
        filter='TrayX11.*'
        # A second launch with the icon docked: once is enough.
        [ "$panel" = light ] && [ "$theme" = light ] && filter+=':ActivationX11.*'
        BRINDLECOVE_TRAY_PANEL=$panel BRINDLECOVE_TRAY_THEME=$theme timeout 120 "$CHECK" --gtest_filter="$filter"
        stop_pid "$TRAYER"
    done
done
# No tray host from here on.
timeout 120 "$CHECK" --gtest_filter='TaskbarX11.*:ActivationX11.*'
"$WATCHER" >"$W/watcher.log" 2>&1 &
PIDS+=($!)
wait_for 5000 has_owner "$DBUS_SESSION_BUS_ADDRESS" org.kde.StatusNotifierWatcher
timeout 120 "$CHECK" --gtest_filter='TrayStatusNotifier.*'
