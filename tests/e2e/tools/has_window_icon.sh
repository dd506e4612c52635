#!/usr/bin/env bash
# Succeeds when the window WINDOW_ID carries an icon (_NET_WM_ICON).
icon=$(xprop -id "$1" _NET_WM_ICON | head -c 200)
case "$icon" in
  *"_NET_WM_ICON(CARDINAL) = "*) exit 0 ;;
  *) echo "no window icon: $icon"; exit 1 ;;
esac
