#!/bin/bash
# Builds the thumbnail and search tests with ThreadSanitizer (clang) and runs
# them; any report fails. Not part of test.sh: a separate build of a few minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_thumbnails test_search
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1 exitcode=66 report_signal_unsafe=0"
for t in test_thumbnails test_search; do
    "$build/$t"
done
echo "tsan: clean"
