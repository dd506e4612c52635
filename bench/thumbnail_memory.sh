#!/usr/bin/env bash
# The real program's memory and processor time while it opens long documents
# under Xvfb, for 0, 4 and 8 thumbnail workers (THUMBNAIL_WORKERS="0 4 8";
# "default" leaves the count to the program):
# resident memory at the home screen, the peak while opening (VmHWM), what is
# resident once it has settled, the processor time of the whole run and the
# time from launch to the window titled with the document.
#   bash bench/thumbnail_memory.sh BUILD [docs...]   (docs as bench_thumbnails names them)
set -euo pipefail
source "$(dirname "$0")/screen_bench.sh"
screen_bench_setup thumbnail_memory.sh xvfb-run xdotool -- "$@"

# measure TITLE PROGRAM ARGS...: inside the X server; prints
# "home-or-peak settled cpu launch" once the titled window has settled.
cat >"$work/measure.sh" <<'EOF'
title=$1; shift
start=$(date +%s.%N)
"$@" 2>/dev/null &
pid=$!
field() { awk -v f="$1" '$1 == f { print $2 / 1024 }' /proc/$pid/status; }
# Looked for every 10 ms: xdotool's own --sync looks only twice a second.
deadline=$(( $(date +%s) + 120 ))
until xdotool search --name "^${title}\$" >/dev/null 2>&1; do
  [ "$(date +%s)" -lt "$deadline" ] || { echo "no window $title"; kill $pid; exit 3; }
  sleep 0.01
done
shown=$(date +%s.%N)
sleep 3
ticks=$(getconf CLK_TCK)
cpu=$(awk -v t="$ticks" '{ print ($14 + $15) / t }' /proc/$pid/stat)
printf '%.1f %.1f %.2f %.2f\n' "$(field VmHWM:)" "$(field VmRSS:)" "$cpu" "$(echo "$shown - $start" | bc)"
kill $pid
wait $pid 2>/dev/null || true
EOF

run() { HOME="$work/home" xvfb-run -a -s "-screen 0 1400x1000x24" bash "$work/measure.sh" "$@"; }

read -r _ home _ _ < <(run "ToviraPDF" "$build/tovirapdf")
echo "home screen: $home MiB resident"
printf '%-8s %7s %9s %11s %8s %10s\n' doc workers "peak MiB" "settled MiB" "cpu s" "launch s"
for doc in "${docs[@]}"; do
  for n in ${THUMBNAIL_WORKERS:-0 4 8}; do
    worker_count_env "$n"
    read -r peak settled cpu launch < <(run "ToviraPDF - $doc.pdf" "${count[@]}" "$build/tovirapdf" "$work/$doc.pdf")
    printf '%-8s %7s %9s %11s %8s %10s\n' "$doc" "$n" "$peak" "$settled" "$cpu" "$launch"
  done
done
