#!/usr/bin/env bash
# Fuzzes the job file reader and the report input reader for about SECONDS seconds each:
# scripts/fuzz.sh [SECONDS]
# Builds build-fuzz with clang and libFuzzer, runs each fuzzer on a copy of its seeds
# (fuzz/corpus for the job file, fuzz/corpus-report for report inputs; the seeds stay as they
# are) and fails when a fuzzer finds a crash, a leak or a hang.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZELJOB_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$dir" --target job_file_fuzzer report_input_fuzzer -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for pair in job_file_fuzzer:corpus report_input_fuzzer:corpus-report; do
  fuzzer=${pair%%:*}
  seeds=${pair#*:}
  mkdir -p "$work/$fuzzer/corpus" "$work/$fuzzer/artifacts"
  cp "$root/fuzz/$seeds"/* "$work/$fuzzer/corpus/"
  echo "fuzz: $fuzzer for ${seconds}s"
  if ! "$dir/bin/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$fuzzer/artifacts/" -print_final_stats=1 "$work/$fuzzer/corpus" \
      > "$work/$fuzzer/fuzz.log" 2>&1; then
    tail -n 60 "$work/$fuzzer/fuzz.log"
    mkdir -p "$root/build-fuzz/crashes"
    cp "$work/$fuzzer"/artifacts/* "$root/build-fuzz/crashes/" 2>/dev/null || true
    echo "fuzz: $fuzzer FAILED; inputs kept in build-fuzz/crashes/" >&2
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)' \
    "$work/$fuzzer/fuzz.log" || true
  echo "fuzz: $fuzzer: no crash in ${seconds}s"
done
