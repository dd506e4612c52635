#!/usr/bin/env bash
# valgrind over the normal build, which sees inside Debian's uninstrumented
# MuPDF where the sanitizers cannot:
# - memcheck over the tests that drive MuPDF hardest (the layer, links,
#   hostile inputs): any invalid access, use of an uninitialised value or
#   definite leak fails;
# - helgrind over a thumbnail pass of four workers on JPEG 2000 pages: any
#   race or misuse of a lock fails.
# Only what lies wholly inside Qt or the system libraries is suppressed
# (tests/valgrind.supp). Usage: valgrind.sh [build directory, default: build].
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
jobs=${TOVIRA_JOBS:-$(nproc)}

if ! command -v valgrind >/dev/null; then
  echo "valgrind: not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

memcheck_tests=(test_mupdf_layer test_links test_hostile_inputs)
helgrind_checks=(check_jpx_thumbnail_workers)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$jobs" --target "${memcheck_tests[@]}" "${helgrind_checks[@]}"

logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"

# Each program runs with the environment CTest gives it.
environment_of() {
  (cd "$build" && ctest --show-only=json-v1) | python3 -c '
import json, sys
name = sys.argv[1]
for test in json.load(sys.stdin)["tests"]:
    if test["name"] == name:
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                print("\n".join(prop["value"]))
        sys.exit(0)
sys.exit("no test named " + name)
' "$1"
}

common=(--error-exitcode=86 --num-callers=40 --suppressions="$root/tests/valgrind.supp"
  --child-silent-after-fork=yes)
memcheck=(--tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite
  --track-origins=yes)
helgrind=(--tool=helgrind)

run() { # name tool-options...
  local name=$1; shift
  local env=()
  mapfile -t env < <(environment_of "$name")
  local start=$SECONDS rc=0
  (cd "$build" && env "${env[@]}" valgrind "${common[@]}" "$@" --log-file="$logs/$name.log" \
    "./$name" >"$logs/$name.out" 2>&1) || rc=$?
  local took=$(( SECONDS - start ))
  if [ $rc -eq 0 ]; then
    echo "valgrind: $name clean (${took} s)"
    return 0
  fi
  touch "$logs/$name.failed"
  if [ $rc -eq 86 ]; then
    echo "valgrind: $name: errors found (${took} s); the first of $logs/$name.log:"
    grep -v '^==[0-9]*== *$' "$logs/$name.log" | sed -n '/Parent PID/,$p' | sed 1d | head -200
  else
    echo "valgrind: $name failed with exit code $rc (${took} s); the end of its output:"
    tail -50 "$logs/$name.out"
  fi
}

# As many programs at once as TOVIRA_JOBS allows: valgrind runs one thread at a time.
programs=()
for t in "${memcheck_tests[@]}"; do programs+=("$t memcheck"); done
for c in "${helgrind_checks[@]}"; do programs+=("$c helgrind"); done
for p in "${programs[@]}"; do
  read -r name tool <<<"$p"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  if [ "$tool" = memcheck ]; then
    run "$name" "${memcheck[@]}" >"$logs/$name.summary" 2>&1 &
  else
    run "$name" "${helgrind[@]}" >"$logs/$name.summary" 2>&1 &
  fi
done
wait

status=0
for p in "${programs[@]}"; do
  read -r name _ <<<"$p"
  cat "$logs/$name.summary"
  if [ -e "$logs/$name.failed" ] || [ ! -s "$logs/$name.summary" ]; then
    status=1
  fi
done
if [ $status -ne 0 ]; then
  echo "valgrind: FAILED (logs in $logs)"
else
  echo "valgrind: clean"
fi
exit $status
