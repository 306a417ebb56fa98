#!/usr/bin/env python3
"""Writes the steps benchmark's jobs and plain scripts into one folder: one-second lines.

chain20:   20 lines of /bin/sleep 1, each waiting for the one before.
fanout200: 200 independent such lines.
For each, <name>-steps.sh runs the same graph as plain `srun --exact` steps of the allocation it
runs in (the fan-out at most as many at once as the allocation has CPUs, as a workflow script
would throttle with xargs -P).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from job_files import chain_wait, line, write_job  # noqa: E402

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
STEP = ('srun --exact --ntasks=1 --cpus-per-task=1 --job-name=plain_$i --chdir="$PWD" '
        '--input=none --quiet -- /bin/sleep 1')


def script(name, body):
    path = os.path.join(out, name + ".sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nset -e\n" + body)
    os.chmod(path, 0o755)


def sleeper(nr, wait=""):
    return line(nr, program="/bin/sleep", options="1", wait=wait)


write_job(out, "chain20", [sleeper(nr, chain_wait(nr)) for nr in range(1, 21)])
script("chain20-steps", f"for i in $(seq 1 20); do {STEP}; done\n")
write_job(out, "fanout200", [sleeper(nr) for nr in range(1, 201)])
# The allocation's CPUs on its one node bound the steps at once, as the job's default cap does.
script("fanout200-steps",
       "seq 1 200 | xargs -P \"${SLURM_JOB_CPUS_PER_NODE%%[(,]*}\" -I{} "
       f"sh -c 'i={{}}; {STEP}'\n")
