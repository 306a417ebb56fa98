#!/usr/bin/env bash
# Job graphs from empty to 32767 lines against make -j, ninja and spawn_floor, by hand:
# bench/engine/graph_runs.sh [build-dir] [before-build-dir]
# Interleaved hyperfine rounds, medians and ranges (see graph_runs.py for GRAPHS, ROUNDS, RUNS
# and CPUS). A second build tree (an older commit built outside the repository) runs as
# "before" in the same rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
before=${2:-}
if [ -n "$before" ]; then
  case "$before" in /*) ;; *) before="$root/$before" ;; esac
  [ -x "$before/bin/zeljob" ] || { echo "no $before/bin/zeljob" >&2; exit 1; }
  before="$before/bin/zeljob"
fi
work=$(mktemp -d /tmp/zeljob-graphs-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Each build's zeljob reads the registry file of its own build tree (its tools folder).
unset ZELJOB_REGISTRY
# The log entries go to a socket nobody reads (a failed send is reported on stderr only).
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
# No display: command-line mode must not pay for one.
unset DISPLAY WAYLAND_DISPLAY
ulimit -n "$(ulimit -Hn)"
ulimit -u unlimited 2>/dev/null || true
python3 "$root/bench/engine/graph_runs.py" "$work" "$build/bin/zeljob" "$build/bin/spawn_floor" \
  "$before"
