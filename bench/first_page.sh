#!/usr/bin/env bash
# The real program under Xvfb, from launch to the last changed pixel of its
# opening (the first page drawn, or later), for long documents and 0 and 8
# thumbnail workers (THUMBNAIL_WORKERS="0 8"; "default" leaves the count to the
# program); the median of RUNS (5) runs.
# PEERS="zathura ..." measures other viewers on the same files, each run right
# after ours, so that both see the machine as it is at that moment
# (bash scripts/install-deps.sh --bench-peers installs them). A viewer that
# shows an empty window and then stands still longer than QUIET_MS (1500)
# before its page appears is timed at the empty window: raise QUIET_MS then.
#   bash bench/first_page.sh BUILD [docs...]   (docs as bench_thumbnails names them)
set -euo pipefail
peers=(${PEERS:-})
here=$(cd "$(dirname "$0")" && pwd)
source "$here/screen_bench.sh"
screen_bench_setup first_page.sh xvfb-run "${peers[@]}" -- "$@"
cc -O2 -o "$work/opening_frames" "$here/opening_frames.c" -lX11

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
opening() {
  HOME="$work/home" xvfb-run -a -s "-screen 0 1400x1000x24" "$work/opening_frames" "${QUIET_MS:-1500}" "$@" 2>/dev/null | cut -d' ' -f1
}
printf '%-8s %-12s %10s %s\n' doc viewer "median ms" "runs"
for doc in "${docs[@]}"; do
  for n in ${THUMBNAIL_WORKERS:-0 8}; do
    ours=()
    worker_count_env "$n"
    declare -A theirs=()
    for _ in $(seq "${RUNS:-5}"); do
      ours+=("$(opening "${count[@]}" "$build/tovirapdf" "$work/$doc.pdf")")
      for peer in "${peers[@]}"; do
        theirs[$peer]+="$(opening "$peer" "$work/$doc.pdf") "
      done
    done
    printf '%-8s %-12s %10s %s\n' "$doc" "ours, $n" "$(printf '%s\n' "${ours[@]}" | median)" "${ours[*]}"
    for peer in "${peers[@]}"; do
      read -ra runs <<<"${theirs[$peer]}"
      printf '%-8s %-12s %10s %s\n' "$doc" "$peer" "$(printf '%s\n' "${runs[@]}" | median)" "${runs[*]}"
    done
    unset theirs
  done
done
