#!/usr/bin/env bash
# Installs what the viewer needs, builds it and starts it (optionally with a PDF).
# The program starts in the caller's folder with the arguments untouched, so a
# relative name means the file where it was typed. TOVIRA_BUILD_DIR picks
# another build folder (default build/ in the repository).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVIRA_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh" --build-only
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target tovirapdf
exec "$build/tovirapdf" "$@"
