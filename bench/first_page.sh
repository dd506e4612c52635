#!/usr/bin/env bash
# The real program under Xvfb, from launch to the last changed pixel of its
# opening (the first page drawn, or later), for long documents and 0 and 8
# thumbnail workers (THUMBNAIL_WORKERS="0 8"); the median of RUNS (5) runs.
#   bash bench/first_page.sh BUILD [docs...]   (docs as bench_thumbnails names them)
set -euo pipefail
build=$(realpath -- "${1:?usage: first_page.sh BUILD [docs...]}")
shift
docs=("$@")
[ ${#docs[@]} -gt 0 ] || docs=(t2415 v1321 g20000)
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "missing xvfb-run"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
cc -O2 -o "$work/opening_frames" "$here/opening_frames.c" -lX11
QT_QPA_PLATFORM=offscreen HOME="$work/home" "$build/bench_thumbnails" --write "$work" "${docs[@]}" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-8s %7s %16s %s\n' doc workers "median ms" "runs"
for doc in "${docs[@]}"; do
  for n in ${THUMBNAIL_WORKERS:-0 8}; do
    runs=()
    for _ in $(seq "${RUNS:-5}"); do
      ms=$(TOVIRA_THUMBNAIL_WORKERS=$n HOME="$work/home" xvfb-run -a -s "-screen 0 1400x1000x24" \
        "$work/opening_frames" 1500 "$build/tovirapdf" "$work/$doc.pdf" 2>/dev/null | cut -d' ' -f1)
      runs+=("$ms")
    done
    printf '%-8s %7s %16s %s\n' "$doc" "$n" "$(printf '%s\n' "${runs[@]}" | median)" "${runs[*]}"
  done
done
