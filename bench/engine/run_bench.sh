#!/usr/bin/env bash
# Runs the engine benchmarks by hand: bench/engine/run_bench.sh [build-dir]
# ZelJob against GNU make -j and ninja on the same graphs (hyperfine), the median reaction of a
# chain, and jobs whose lines cannot start.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
zeljob="$build/bin/zeljob"
work=$(mktemp -d /tmp/zeljob-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/engine/make_jobs.py" "$work"
export ZELJOB_REGISTRY="$build/registry.reg"
# The log entries go to a socket nobody reads (a failed send is reported on stderr only).
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
cd "$work"

for graph in chain100 fanout1000; do
  hyperfine --warmup 1 --min-runs 5 --export-markdown "$work/$graph.md" \
    -n "zeljob $graph" "$zeljob $work/$graph.xml 2>/dev/null" \
    -n "make -j $graph" "make -s -j -f $work/$graph.mk" \
    -n "ninja $graph" "ninja -j 0 -f $work/$graph.ninja >/dev/null"
  cat "$work/$graph.md"
done

rm -f reaction-trace.txt
"$zeljob" "$work/reaction100.xml" 2>/dev/null || true
echo -n "zeljob: "
python3 "$root/bench/engine/reaction.py" reaction-trace.txt
rm -f reaction-trace-make.txt
make -s -f "$work/reaction100.mk"
echo -n "make:   "
python3 "$root/bench/engine/reaction.py" reaction-trace-make.txt

# Their lines fail to start, so zeljob ends with status 1 here.
for job in empty nostart32767 nostart_reverse32767; do
  { /usr/bin/time -f "$job: %e s, %M KiB max resident" "$zeljob" "$work/$job.xml" 2>&1 >/dev/null ||
    true; } | tail -1
done
