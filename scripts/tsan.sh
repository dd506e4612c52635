#!/usr/bin/env bash
# Builds check_thumbnail_pool_races with ThreadSanitizer (clang) in build-tsan
# and runs it with no suppression: any report fails. The check drives the
# thumbnail pool and the MuPDF layer without Qt's event loop or image code,
# so everything the sanitizer can see is ours to answer for.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
jobs=${TOVIRA_JOBS:-$(nproc)}
cxx=$(command -v clang++-14 || command -v clang++ || true)
cc=$(command -v clang-14 || command -v clang || true)
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "tsan: FAIL (clang is missing; scripts/install-deps.sh installs it)"
  exit 1
fi
CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIRA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j"$jobs" --target check_thumbnail_pool_races
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1"
if ! "$build/check_thumbnail_pool_races"; then
  echo "tsan: FAIL"
  exit 1
fi
echo "tsan: clean. Not covered: MuPDF's own code (not instrumented; helgrind in scripts/valgrind.sh" \
  "watches it), Qt's image conversion, icon painting and event loop (not driven here), and the" \
  "sidebar's loop around the pool (tests/test_thumbnails, without a sanitizer for threads)."
