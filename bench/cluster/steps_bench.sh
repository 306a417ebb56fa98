#!/usr/bin/env bash
# Job lines as steps of one allocation (Executor slurm-steps) against a plain script of
# `srun --exact` steps in an allocation of the same size, and against one Slurm job per line
# (Executor slurm), for a chain of 20 and a fan-out of 200 one-second lines, on a one-node
# cluster started here and stopped at the end (as root):
#   bench/cluster/steps_bench.sh [build-dir]
# Rounds are interleaved (each round runs every variant once, in turn), so that a slow spell of
# the machine or the controller falls on all of them; the medians are compared.
# Goal: steps / plain steps <= 1.1. ROUNDS=N (default 5), GRAPHS="chain20" to measure only those,
# CPUS=N the allocation's CPUs (default: all of the node's).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
zeljob="$build/bin/zeljob"
work=$(mktemp -d /tmp/zeljob-steps-bench-XXXXXX)
cluster="$work/slurm"
trap '"$root/scripts/slurm_local_cluster.sh" stop "$cluster" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$root/scripts/slurm_local_cluster.sh" start "$cluster"
export SLURM_CONF="$cluster/slurm.conf"
python3 "$root/bench/cluster/steps_jobs.py" "$work"
export ZELJOB_REGISTRY="$build/registry.reg"
# The log entries go to a socket nobody reads (a failed send is reported on stderr only).
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
cpus=${CPUS:-$(nproc)}
cd "$work"
python3 - "$work" "$zeljob" "$cpus" "${ROUNDS:-5}" ${GRAPHS:-chain20 fanout200} <<'PY'
import os, statistics, subprocess, sys, time

work, zeljob, cpus, rounds, graphs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
alloc = ["salloc", "--quiet", f"--ntasks={cpus}", "--job-name=bench-alloc"]


def env(executor):
    e = dict(os.environ)
    e["ZELJOB_EXECUTOR"] = executor
    return e


def variants(graph):
    job = os.path.join(work, graph + ".xml")
    return [
        ("zeljob steps", alloc + [zeljob, job], env("slurm-steps")),
        ("plain srun --exact steps", alloc + [os.path.join(work, graph + "-steps.sh")], os.environ),
        ("zeljob job per line", [zeljob, job], env("slurm")),
    ]


for graph in graphs:
    times = {name: [] for name, _, _ in variants(graph)}
    for r in range(rounds):
        for name, argv, e in variants(graph):
            start = time.monotonic()
            done = subprocess.run(argv, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            took = time.monotonic() - start
            if done.returncode != 0:
                sys.exit(f"{graph}: {name} failed with exit status {done.returncode}")
            times[name].append(took)
    print(f"{graph} ({rounds} interleaved rounds, allocations of {cpus} CPUs):")
    medians = {name: statistics.median(t) for name, t in times.items()}
    for name, t in times.items():
        print(f"  {name:26} median {medians[name]:7.3f} s   min {min(t):7.3f} s   max {max(t):7.3f} s")
    steps, plain, jobs = medians.values()
    print(f"  steps / plain steps {steps / plain:.3f} (goal <= 1.1); "
          f"job per line / steps {jobs / steps:.3f}")
PY
