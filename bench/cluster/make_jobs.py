#!/usr/bin/env python3
"""Writes the cluster benchmark jobs and the same graphs as plain srun scripts into one folder.

chain20: 20 "User Batchfile" lines running /bin/true, each waiting for the one before;
         chain20.sh runs 20 srun calls one after another.
fanout200: 200 independent such lines; fanout200.sh starts 200 srun calls in the background
           and waits for them.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from job_files import chain_wait, line, write_job  # noqa: E402

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
SRUN = "srun --job-name=plain_$i --chdir=\"$PWD\" --input=none --quiet -- /bin/true"


def script(name, body):
    path = os.path.join(out, name + ".sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nset -e\n" + body)
    os.chmod(path, 0o755)


write_job(out, "chain20", [line(nr, wait=chain_wait(nr)) for nr in range(1, 21)])
script("chain20", f"for i in $(seq 1 20); do {SRUN}; done\n")
write_job(out, "fanout200", [line(nr) for nr in range(1, 201)])
script("fanout200", f"for i in $(seq 1 200); do {SRUN} & done\nwait\n")
