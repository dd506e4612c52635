#!/bin/bash
# Under Xvfb: opens a generated document in the real program, waits for it to
# settle, and times Ctrl+D (Light to Dark and back) from the key to the last
# changed pixel on the screen, several times. Prints the median of each way.
#   bench/theme_latency.sh [TOVIRAPDF [PAGES [RUNS]]]
# needs xvfb-run, xdotool and python3
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/tovirapdf}
pages=${2:-2415}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/last_pixel" "$here/last_pixel.c" -lX11 /usr/lib/x86_64-linux-gnu/libXtst.so.6
python3 "$here/../tests/e2e/tools/long_pdf.py" "$work/doc.pdf" "$pages" 1
cat >"$work/run.sh" <<INNER
set -e
export HOME="$work/home"
mkdir -p "\$HOME"
"$exe" "$work/doc.pdf" >/dev/null 2>&1 &
pid=\$!
xdotool search --sync --name "ToviraPDF - doc.pdf" >/dev/null
win=\$(xdotool search --name "ToviraPDF - doc.pdf" | head -1)
xdotool windowfocus --sync "\$win" 2>/dev/null || true
# The thumbnails and the first page, then quiet.
sleep 8
for i in \$(seq $runs); do
  echo "dark \$("$work/last_pixel" d Control_L 1500)"
  echo "light \$("$work/last_pixel" d Control_L 1500)"
done
kill \$pid
INNER
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/run.sh" >"$work/out" 2>/dev/null
for way in dark light; do
  grep "^$way " "$work/out" | awk '{print $2}' | sort -n | awk -v w="$way" '{a[NR]=$1} END {printf "%s: median %d ms of %d (", w, a[int((NR+1)/2)], NR; for (i=1;i<=NR;i++) printf "%s%d", (i>1?" ":""), a[i]; print ")"}'
done
