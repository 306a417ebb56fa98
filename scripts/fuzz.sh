#!/usr/bin/env bash
# Fuzzes the job file, report input, registry file and run record readers for about SECONDS
# seconds each:
# scripts/fuzz.sh [SECONDS]
# Builds build-fuzz with clang and libFuzzer (ZELJOB_JOBS compile jobs, as build.sh), runs each
# fuzzer on a copy of its seeds (fuzz/corpus for the job file, both for crashes and against
# libxml2 and its own writer; fuzz/corpus-report for report inputs, fuzz/registry_corpus for the
# registry file, fuzz/corpus-record for run records; the seeds stay as they are) and fails when
# a fuzzer finds a crash, a leak, a hang or a difference.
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
# fuzzer name and its seed corpus below fuzz/
fuzzers=("job_file_fuzzer corpus" "job_file_differential_fuzzer corpus" "report_input_fuzzer corpus-report" "registry_fuzzer registry_corpus" "run_record_fuzzer corpus-record")
targets=()
for f in "${fuzzers[@]}"; do targets+=(--target "${f%% *}"); done
cmake --build "$dir" "${targets[@]}" -j "${ZELJOB_JOBS:-$(nproc)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for f in "${fuzzers[@]}"; do
  name=${f%% *}
  corpus=${f#* }
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp "$root/fuzz/$corpus"/* "$work/$name/corpus/"
  echo "fuzz: $name for ${seconds}s"
  if ! "$dir/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 "$work/$name/corpus" \
      > "$work/$name/fuzz.log" 2>&1; then
    tail -n 60 "$work/$name/fuzz.log"
    mkdir -p "$root/build-fuzz/crashes"
    cp "$work/$name"/artifacts/* "$root/build-fuzz/crashes/" 2>/dev/null || true
    echo "fuzz: $name FAILED; inputs kept in build-fuzz/crashes/" >&2
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)' "$work/$name/fuzz.log" || true
  echo "fuzz: $name, no crash in ${seconds}s"
done
