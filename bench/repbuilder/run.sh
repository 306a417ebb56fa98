#!/usr/bin/env bash
# Times RepBuilder.exe (hyperfine) and measures its peak memory (/usr/bin/time -v) on two
# administrators' report inputs: 1000 job lines that each include a 1 MiB log (goal: under 1 s,
# under 50 MB), and 32767 job lines with 4 KiB logs, the largest run there is (goal: peak memory
# a few MB beyond what the parsed input needs). Then the report file replacement with and
# without syncing it to disk (repbuilder_bench).
#   bench/repbuilder/run.sh [build folder, default build]
# REPBUILDER_BEFORE=/path/to/an/older/RepBuilder.exe is measured side by side when given.
# The inputs (about 1.1 GB of logs) are made once in $REPBUILDER_BENCH_DIR (default
# ${TMPDIR:-/tmp}/repbuilder-bench) and kept for the next run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
exe="$build/tools/RepBuilder.exe"
template="$build/Jobs/AdminRepJobTemplate.htm"
work=${REPBUILDER_BENCH_DIR:-${TMPDIR:-/tmp}/repbuilder-bench}
[ -x "$exe" ] || { echo "run.sh: $exe is missing; build first" >&2; exit 1; }
programs=("$exe")
[ -n "${REPBUILDER_BEFORE:-}" ] && programs=("$REPBUILDER_BEFORE" "${programs[@]}")

for shape in "1000 1048576" "32767 4096"; do
  read -r count size <<<"$shape"
  dir="$work/$count-$size"
  python3 "$here/make_input.py" "$dir" "$count" "$size"
  input="$dir/TarkJob~7_RepDef.txt"
  report="$dir/admin.htm"
  echo "== $count job lines, logs of $size bytes: $(du -sh "$dir/run" | cut -f1) of logs"
  commands=()
  for p in "${programs[@]}"; do commands+=("'$p' '$input' '$template' '$report'"); done
  hyperfine --warmup 2 --runs 10 --export-markdown "$dir/hyperfine.md" "${commands[@]}"
  for p in "${programs[@]}"; do
    echo "-- peak memory of $p"
    /usr/bin/time -v "$p" "$input" "$template" "$report" 2>&1 |
      grep -E "Maximum resident set size|Elapsed \(wall clock\)"
  done
  echo "-- report: $(stat -c %s "$report") bytes"
done

echo "== replacing a report file, synced to disk (/1) and not (/0)"
REPBUILDER_BENCH_DIR="$work" "$build/bin/repbuilder_bench" --benchmark_filter=ReplaceReport \
  --benchmark_min_time=2 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
