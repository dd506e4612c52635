#!/usr/bin/env bash
# The real program follows a long document rebuilt on disk while it is open:
# rewritten in place as a LaTeX run does (truncated, then written in pieces
# 100 ms apart), then replaced by a new file renamed over it. After each the
# window shows page 1,500 at the zoom it had, with the new content (read back
# from a screenshot by the page's coloured square), the recent files are as
# they were, no dialog appeared and the program never exited.
set -euo pipefail
exe=$(realpath -- "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tools/prepare.sh" xdotool import convert python3 md5sum
python3 "$here/tools/long_pdf.py" "$work/home/long.pdf" 2000 1

cat >"$work/follow.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -u
exe=$1; closer=$2; tools=$3; pdf=$4; recent=$5; shot=$6/shot.png
"$exe" "$pdf" &
pid=$!
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; wait "$pid"; exit 1; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
alive() { kill -0 "$pid" 2>/dev/null || fail "the program exited $1"; }
# Width and height of page 1,500's square of this version on screen.
square() {
  import -window root "$shot" || fail "no screenshot"
  bash "$tools/find_block.sh" "$shot" $(python3 "$tools/long_pdf.py" --colour 1500 "$1") 260
}
shows_version() {
  local size w h
  size=$(square "$1"); w=${size% *}; h=${size#* }
  # 100 pt at 152 % (Ctrl+0, then three steps of 15 %).
  [ "${w:-0}" -ge 149 ] && [ "${w:-0}" -le 155 ] && [ "${h:-0}" -ge 149 ] && [ "${h:-0}" -le 155 ]
}
# Waits until page 1,500 shows this version; no other window may appear meanwhile.
wait_for_version() {
  for _ in $(seq 1 120); do
    alive "while reloading version $1"
    [ "$(windows)" -le 1 ] || { import -window root "$shot"; fail "a dialog appeared while reloading version $1"; }
    shows_version "$1" && return 0
    sleep 0.5
  done
  fail "page 1500 never showed version $1 (square: $(square "$1"))"
}

win=$(timeout 30 xdotool search --sync --name '^ToviraPDF - long.pdf$' | head -n 1) || true
[ -n "$win" ] || fail "no window"
# The open's thumbnail pass shows a progress dialog: wait until the window is alone for 2 s.
calm=0
for _ in $(seq 1 240); do
  alive "while opening"
  if [ "$(windows)" -le 1 ]; then calm=$((calm + 1)); else calm=0; fi
  [ $calm -ge 4 ] && break
  sleep 0.5
done
[ $calm -ge 4 ] || fail "the open never finished"
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key ctrl+0 ctrl+equal ctrl+equal ctrl+equal
sleep 0.5
xdotool key ctrl+g
sleep 0.3
xdotool type 1500
xdotool key Return
sleep 1
for _ in $(seq 1 20); do shows_version 1 && break; sleep 0.5; done
shows_version 1 || fail "page 1500 at 152 % is not on screen (square: $(square 1))"
recent_before=$(md5sum <"$recent")

python3 "$tools/long_pdf.py" "$pdf" 2000 2 --pieces 5 --gap 0.1
wait_for_version 2
echo "ok   rewritten in place: page 1500 at 152 % shows the new version"
python3 "$tools/long_pdf.py" "$pdf" 2000 3 --rename
wait_for_version 3
echo "ok   renamed over: page 1500 at 152 % shows the new version"

[ "$(md5sum <"$recent")" = "$recent_before" ] || fail "the recent files changed"
title=$(xdotool getwindowname "$win")
[ "$title" = "ToviraPDF - long.pdf" ] || fail "the title became \"$title\""
alive "at the end"
"$closer" "$win"
timeout 20 tail --pid="$pid" -f /dev/null
wait "$pid"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code"; exit 1; }
SCRIPT

if (cd "$work/home" && HOME="$work/home" bash "$here/tools/xvfb.sh" "-screen 0 1400x1000x24" \
    bash "$work/follow.sh" "$exe" "$work/wm_close" "$here/tools" "$work/home/long.pdf" \
    "$work/home/.tovira_pdf_viewer/recent_files.json" "$work") >"$work/log" 2>&1; then
  cat "$work/log"
  echo "ok   rebuilt_file_followed"
  echo "1 passed, 0 failed"
else
  echo "FAIL rebuilt_file_followed"; sed 's/^/     /' "$work/log"
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "${TMPDIR:-/tmp}/follow_rebuilt_file_failure.png" &&
    echo "     last screenshot: ${TMPDIR:-/tmp}/follow_rebuilt_file_failure.png"
  echo "0 passed, 1 failed"
  exit 1
fi
