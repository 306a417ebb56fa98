#!/usr/bin/env bash
# The start delay of a line waiting for a place, by hand: bench/engine/places.sh [build-dir] [N]
# N lines of /bin/true under MaxParallelLines 1 (each starts when the one before frees its
# place), against the same lines chained by wait lists and against them without a cap.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
count=${2:-200}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
zeljob="$build/bin/zeljob"
work=$(mktemp -d /tmp/zeljob-places-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/engine/places.py" "$work" "$count"
export ZELJOB_REGISTRY="$build/registry.reg"
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
hyperfine --warmup 1 --min-runs 5 --export-markdown "$work/places.md" \
  -n "cap 1 ($count places in a chain)" "$zeljob $work/places.xml 2>/dev/null" \
  -n "wait chain, no cap" "$zeljob $work/waits.xml 2>/dev/null" \
  -n "no cap" "$zeljob $work/nocap.xml 2>/dev/null"
cat "$work/places.md"
