#!/usr/bin/env bash
# Installs what the viewer needs, builds it and starts it (optionally with a PDF).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --build-only
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tovirapdf
if [ $# -gt 0 ]; then
  pdf=$(realpath -- "$1")
  exec ./build/tovirapdf "$pdf"
fi
exec ./build/tovirapdf
