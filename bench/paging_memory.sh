#!/usr/bin/env bash
# Resident memory of the real program under Xvfb once it has opened a long
# document, and after the reader pages through it (50 Page Down, 80 ms apart),
# at TOVIRA_THUMBNAIL_WORKERS when it is set, else the program's own count. PEERS="zathura ..." measures other
# viewers on the same files in the same run, right after ours
# (bash scripts/install-deps.sh --bench-peers installs them).
#   bash bench/paging_memory.sh BUILD [docs...]   (docs as bench_thumbnails names them)
set -euo pipefail
peers=(${PEERS:-})
source "$(dirname "$0")/screen_bench.sh"
screen_bench_setup paging_memory.sh xvfb-run xdotool "${peers[@]}" -- "$@"

# Inside the X server: prints "opened-rss peak paged-rss paged-peak" in MiB.
cat >"$work/measure.sh" <<'IN'
"$@" 2>/dev/null &
pid=$!
field() { awk -v f="$1" '$1 == f { printf "%.1f", $2 / 1024 }' /proc/$pid/status; }
deadline=$(( $(date +%s) + 120 ))
until win=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | tail -1) && [ -n "$win" ]; do
  [ "$(date +%s)" -lt "$deadline" ] || { echo "no window"; kill $pid; exit 3; }
  sleep 0.05
done
sleep 4 # the opening, thumbnails and first page included, has settled
opened="$(field VmRSS:) $(field VmHWM:)"
xdotool mousemove --window "$win" 700 500
xdotool windowfocus --sync "$win" 2>/dev/null || true
for _ in $(seq 50); do xdotool key --window "$win" Next; sleep 0.08; done
sleep 3
echo "$opened $(field VmRSS:) $(field VmHWM:)"
kill $pid
wait $pid 2>/dev/null || true
IN

run() { HOME="$work/home" xvfb-run -a -s "-screen 0 1400x1000x24" bash "$work/measure.sh" "$@"; }
printf '%-8s %-12s %12s %9s %11s %11s\n' doc viewer "opened MiB" "peak MiB" "paged MiB" "paged peak"
for doc in "${docs[@]}"; do
  read -r a b c d < <(run "$build/tovirapdf" "$work/$doc.pdf")
  printf '%-8s %-12s %12s %9s %11s %11s\n' "$doc" ours "$a" "$b" "$c" "$d"
  for peer in "${peers[@]}"; do
    read -r a b c d < <(run "$peer" "$work/$doc.pdf")
    printf '%-8s %-12s %12s %9s %11s %11s\n' "$doc" "$peer" "$a" "$b" "$c" "$d"
  done
done
