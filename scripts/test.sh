#!/usr/bin/env bash
# Installs what the tests need, then builds and runs the whole suite twice:
# a normal build (then valgrind over the MuPDF-heavy tests and the thumbnail
# workers) and an AddressSanitizer + UndefinedBehaviorSanitizer build; then
# the thumbnail workers under ThreadSanitizer, the fuzz targets and the
# Windows check.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# TOVIRA_JOBS limits parallel builds and tests on a shared machine.
jobs=${TOVIRA_JOBS:-$(nproc)}

bash scripts/install-deps.sh

status=0

# Outside services the tests use. Without the queue the printing tests fail;
# the other suites still run so that one run shows every fault.
if ! bash scripts/setup-printer.sh; then
  echo "=== printer queue could not be set up: the printing tests will fail"
  status=1
fi
run_suite() {
  local dir=$1; shift
  echo "=== $dir: configure and build"
  cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
  cmake --build "$root/$dir" -j"$jobs"
  echo "=== $dir: tests"
  if ! (cd "$root/$dir" && ctest --output-on-failure -j"$(( jobs < 8 ? jobs : 8 ))"); then
    status=1
  fi
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIRA_SANITIZE=OFF

# MuPDF is not instrumented: valgrind sees inside it, on the build just made.
if ! bash scripts/valgrind.sh "$root/build"; then
  status=1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVIRA_SANITIZE=ON

# The thumbnail workers and the MuPDF layer's threads, without suppressions.
if ! bash scripts/tsan.sh; then
  status=1
fi

# The readers of outside input (page ranges, the recent-files file, PDFs)
# under clang's libFuzzer, a bounded number of runs each.
if ! bash scripts/fuzz.sh; then
  status=1
fi

# The Windows half of the registration layer: cross-compiled and run under wine.
if ! bash scripts/check-windows.sh; then
  status=1
fi

if [ $status -ne 0 ]; then
  echo "TEST SUITE FAILED"
else
  echo "TEST SUITE PASSED"
fi
exit $status
