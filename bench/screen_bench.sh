# Sourced by the benchmarks that run the real program under Xvfb:
#   screen_bench_setup NAME TOOLS... -- BUILD [docs...]
# sets build, docs (t2415 v1321 g20000 unless given) and work (a folder
# removed on exit, with the documents bench_thumbnails writes and a home of
# its own), after checking that every tool is on the PATH.
screen_bench_setup() {
  local name=$1 tools=()
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do tools+=("$1"); shift; done
  shift
  build=$(realpath -- "${1:?usage: $name BUILD [docs...]}")
  shift
  docs=("$@")
  [ ${#docs[@]} -gt 0 ] || docs=(t2415 v1321 g20000)
  local tool
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home"
  QT_QPA_PLATFORM=offscreen HOME="$work/home" "$build/bench_thumbnails" --write "$work" "${docs[@]}" >/dev/null
}

# Sets `count` to the command prefix that runs our program at N thumbnail
# workers; "default" leaves the count to the program.
worker_count_env() {
  count=(env -u TOVIRA_THUMBNAIL_WORKERS)
  [[ $1 == default ]] || count+=("TOVIRA_THUMBNAIL_WORKERS=$1")
}
