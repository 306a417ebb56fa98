#!/usr/bin/env bash
# The fixed cost of small runs, by hand: bench/engine/small_runs.sh [build-dir]
# ZelJob against make -j on the same graphs and against spawn_floor, a minimal program that
# spawns the same processes (hyperfine, side by side in one run).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
zeljob="$build/bin/zeljob"
floor="$build/bin/spawn_floor"
work=$(mktemp -d /tmp/zeljob-small-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/engine/small_runs.py" "$work"
export ZELJOB_REGISTRY="$build/registry.reg"
# The log entries go to a socket nobody reads (a failed send is reported on stderr only).
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
# No display: command-line mode must not pay for one.
unset DISPLAY WAYLAND_DISPLAY
cd "$work"

run() {  # name, floor mode, floor count
  hyperfine -N --warmup 3 --min-runs 20 --export-markdown "$work/$1.md" \
    -n "zeljob $1" "$zeljob $work/$1.xml" \
    -n "make -j $1" "make -s -j -f $work/$1.mk" \
    -n "floor $1" "$floor $2 $3 /bin/true" >/dev/null 2>&1
  tail -n +3 "$work/$1.md"
}
echo "| Command | Mean [ms] | Min [ms] | Max [ms] | Relative |"
echo "|:---|---:|---:|---:|---:|"
run empty fanout 0
run one fanout 1
run chain10 chain 10
run fanout10 fanout 10
run chain100 chain 100
run fanout100 fanout 100
