#!/usr/bin/env bash
# Times RepBuilder.exe on an administrators' report of 1000 job lines that each include a 1 MB
# log (hyperfine), and measures its peak memory (/usr/bin/time -v). Goal: under 1 s, under 50 MB.
#   bench/repbuilder/run.sh [build folder, default build]
# The input (about 1 GB of logs) is made once in $REPBUILDER_BENCH_DIR (default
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

python3 "$here/make_input.py" "$work" 1000 1048576
input="$work/TarkJob~7_RepDef.txt"
report="$work/admin.htm"
echo "== input: $(find "$work/run" -name '*.txt' | wc -l) logs, $(du -sh "$work/run" | cut -f1)"

hyperfine --warmup 2 --runs 10 --export-markdown "$work/hyperfine.md" \
  "'$exe' '$input' '$template' '$report'"

echo "== peak memory"
/usr/bin/time -v "$exe" "$input" "$template" "$report" 2>&1 |
  grep -E "Maximum resident set size|Elapsed \(wall clock\)"
echo "== report: $(stat -c %s "$report") bytes"

