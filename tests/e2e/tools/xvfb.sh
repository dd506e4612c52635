#!/usr/bin/env bash
# Runs COMMAND in an X server of its own and exits with its exit code, as
# `xvfb-run -a -s SERVER_ARGS` does, without that script's two races: the
# server picks a free display itself and names it once it accepts
# connections (-displayfd), where xvfb-run guesses a number other runs may
# take too and waits for a signal that can come before it waits, and then
# waits for ever. There is no session bus either.
# Usage: xvfb.sh SERVER_ARGS COMMAND [ARGS...]
set -u
server_args=$1; shift
dir=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
if ! read -r -t 30 number <"$dir/display" || [ -z "$number" ]; then
  echo "Xvfb did not start within 30 s:"; cat "$dir/log"
  exit 1
fi
# With no bus address, the D-Bus library forks a launcher from the program
# as its window comes up. Under AddressSanitizer that child can hang for good
# on an allocator lock a thumbnail worker held at the fork, and the window
# with it. An address that leads nowhere fails at once, without the fork; the
# launch failed anyway, with no launcher installed.
DISPLAY=":$number" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus" "$@"
