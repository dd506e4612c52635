#!/usr/bin/env bash
# Runs inside an X server: starts PROGRAM ARGS..., waits for a window titled
# exactly TITLE, optionally checks it (CHECK_WINDOW: an executable given the
# window id), closes it like a window manager would and exits with the
# program's exit code (3: no window, 4: the check failed, 5: still running
# 30 s after the close).
# Usage: open_and_close.sh CLOSER TITLE PROGRAM [ARGS...]
closer=$1; title=$2; shift 2
"$@" &
pid=$!
win=$(timeout 20 xdotool search --sync --name "^${title}\$" | head -n 1) || true
if [ -z "$win" ]; then echo "window \"$title\" not found"; kill $pid; wait $pid; exit 3; fi
sleep 0.5
if [ -n "${CHECK_WINDOW:-}" ] && ! "$CHECK_WINDOW" "$win"; then kill $pid; wait $pid; exit 4; fi
"$closer" "$win"
if ! timeout 30 tail --pid=$pid -f /dev/null; then
  echo "still running 30 s after the close"; kill -9 $pid; wait $pid; exit 5
fi
wait $pid
code=$?
echo "exit code $code"
exit $code
