#!/usr/bin/env bash
# ZelJob through Slurm against plain srun scripts of the same graphs (hyperfine), on a one-node
# cluster started here and stopped at the end (as root): bench/cluster/run_bench.sh [build-dir]
# Goal: ZelJob / plain srun <= 1.2 for the chain of 20 and the fan-out of 200. RUNS=N runs each
# graph N times (default 5), GRAPHS="chain20" measures only the graphs named.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
zeljob="$build/bin/zeljob"
work=$(mktemp -d /tmp/zeljob-cluster-bench-XXXXXX)
cluster="$work/slurm"
trap '"$root/scripts/slurm_local_cluster.sh" stop "$cluster" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$root/scripts/slurm_local_cluster.sh" start "$cluster"
export SLURM_CONF="$cluster/slurm.conf"
python3 "$root/bench/cluster/make_jobs.py" "$work"
export ZELJOB_REGISTRY="$build/registry.reg"
export ZELJOB_EXECUTOR=slurm
# The log entries go to a socket nobody reads (a failed send is reported on stderr only).
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
cd "$work"
for graph in ${GRAPHS:-chain20 fanout200}; do
  hyperfine --warmup 1 --min-runs "${RUNS:-5}" --export-markdown "$work/$graph.md" \
    --export-json "$work/$graph.json" \
    -n "zeljob $graph" "$zeljob $work/$graph.xml 2>/dev/null" \
    -n "plain srun $graph" "$work/$graph.sh"
  cat "$work/$graph.md"
  # The controller's own pauses make single runs of either side seconds slower: the medians say
  # more than the means.
  python3 - "$work/$graph.json" <<'EOF'
import json, sys
ours, plain = json.load(open(sys.argv[1]))["results"]
print(f"medians: {ours['command']} {ours['median']:.3f} s, {plain['command']} "
      f"{plain['median']:.3f} s; ratio {ours['median'] / plain['median']:.2f}")
EOF
done
