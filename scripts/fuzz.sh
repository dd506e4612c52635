#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on), writes their generated seed corpora and runs
# each target for a bounded number of inputs. Any crash, hang or runaway
# allocation fails; the input that caused it stays in build-fuzz/crashes.
#
# FUZZ_SCALE multiplies the number of runs (default 1; the time cap of each
# target stays at FUZZ_MAX_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/build-fuzz
jobs=${TOVIRA_JOBS:-$(nproc)}
scale=${FUZZ_SCALE:-1}
max_seconds=${FUZZ_MAX_SECONDS:-60}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
    echo "fuzz: FAIL (clang++ is missing; scripts/install-deps.sh installs it)"
    exit 1
fi

echo "=== build-fuzz: configure and build"
cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVIRA_FUZZ=ON -DTOVIRA_BENCH=OFF >/dev/null
cmake --build "$out" -j"$jobs" --target fuzzers

"$out/fuzz/make_seeds" "$out/seeds"
rm -rf "$out/crashes"
mkdir -p "$out/crashes"

# The libraries' own leaks are not the fuzzers' business; ours are.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:allocator_may_return_null=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
run() {
    local target=$1 runs=$2 dict=${3:-}
    local corpus=$out/corpus/$target log=$out/fuzz-$target.log
    mkdir -p "$corpus"
    local args=(-runs=$((runs * scale)) -max_total_time="$max_seconds" -timeout=10 -rss_limit_mb=2560
        -print_final_stats=1 -artifact_prefix="$out/crashes/$target-")
    [ -n "$dict" ] && args+=(-dict="$root/fuzz/$dict")
    echo "=== fuzz $target: up to $((runs * scale)) runs or ${max_seconds}s"
    if "$out/fuzz/fuzz_$target" "${args[@]}" "$corpus" "$out/seeds/$target" >"$log" 2>&1; then
        local done seeds kept
        done=$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}')
        seeds=$(find "$out/seeds/$target" -type f | wc -l)
        kept=$(find "$corpus" -type f | wc -l)
        echo "fuzz $target: OK, $done runs, $seeds seeds, corpus now $kept inputs"
    else
        status=1
        echo "fuzz $target: FAILED (full log: $log)"
        grep -E '^(==[0-9]+==|SUMMARY|broken rule|artifact_prefix|Test unit written)' "$log" | head -20 || true
    fi
}

run page_range 400000
run recent_files 600000 recent_files.dict
run document 20000 document.dict

if [ $status -ne 0 ]; then
    echo "fuzz: crashing inputs kept in $out/crashes:"
    ls -1 "$out/crashes"
fi
exit $status
