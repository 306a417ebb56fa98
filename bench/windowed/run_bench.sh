#!/usr/bin/env bash
# Runs the editor benchmarks by hand: bench/windowed/run_bench.sh [build-dir]
# Posted-event delay during a run, the follower reaction of a run from the editor against
# command-line mode, Open of a 32767-line job against Import alone, and undo and redo of each
# kind of change on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
work=$(mktemp -d /tmp/zeljob-uibench-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/engine/make_jobs.py" "$work"
python3 "$root/bench/windowed/make_jobs.py" "$work"
export ZELJOB_REGISTRY="$build/registry.reg"
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
export QT_QPA_PLATFORM=offscreen
cd "$work"

"$build/bin/editor_bench" posted "$work/sleeping.xml" 2>/dev/null

for round in 1 2 3; do
  rm -f reaction-trace.txt
  "$build/bin/editor_bench" run "$work/reaction100.xml" >/dev/null 2>&1
  echo -n "editor run $round:       "
  python3 "$root/bench/engine/reaction.py" reaction-trace.txt
  rm -f reaction-trace.txt
  "$build/bin/zeljob" "$work/reaction100.xml" 2>/dev/null || true
  echo -n "command-line run $round: "
  python3 "$root/bench/engine/reaction.py" reaction-trace.txt
done

"$build/bin/editor_bench" open "$work/nostart32767.xml" 5 2>/dev/null
"$build/bin/editor_bench" undo "$work/nostart32767.xml" 5 2>/dev/null
