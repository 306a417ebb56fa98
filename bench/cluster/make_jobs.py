#!/usr/bin/env python3
"""Writes the cluster benchmark jobs and the same graphs as plain srun scripts into one folder.

chain20: 20 "User Batchfile" lines running /bin/true, each waiting for the one before;
         chain20.sh runs 20 srun calls one after another.
fanout200: 200 independent such lines; fanout200.sh starts 200 srun calls in the background
           and waits for them.
"""
import os
import sys
from xml.sax.saxutils import quoteattr

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
ATTRS = ["batch_line", "batch_line_description", "batch_line_type", "options", "wait",
         "stop_on_error", "active", "own_batch_file", "int_log_file", "int_err_file",
         "skip_on_error", "skip_on_success", "repeat_on_error", "repeat_on_success"]
SRUN = "srun --job-name=plain_$i --chdir=\"$PWD\" --input=none --quiet -- /bin/true"


def line(nr, wait=""):
    values = [str(nr), f"step {nr}", "User Batchfile", "", wait, "false", "true", "/bin/true",
              "", "", "", "", "", ""]
    return "<BatchLine " + " ".join(f"{n}={quoteattr(v)}" for n, v in zip(ATTRS, values)) + "/>"


def job(name, lines):
    logdir = os.path.join(out, "log-" + name)
    os.makedirs(logdir, exist_ok=True)
    head = (f'<DUZUVAZO_Job_specification Description="{name}" '
            f'LogFile={quoteattr(os.path.join(out, name + "-admin.htm"))} '
            f'UserFile={quoteattr(os.path.join(out, name + "-user.htm"))} '
            f'TempLogDir={quoteattr(logdir)} Exportdate="bench">')
    with open(os.path.join(out, name + ".xml"), "w") as f:
        f.write(head + "<BatchLines>" + "".join(lines) +
                "</BatchLines></DUZUVAZO_Job_specification>")


def script(name, body):
    path = os.path.join(out, name + ".sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nset -e\n" + body)
    os.chmod(path, 0o755)


job("chain20", [line(nr, str(nr - 1) if nr > 1 else "") for nr in range(1, 21)])
script("chain20", f"for i in $(seq 1 20); do {SRUN}; done\n")
job("fanout200", [line(nr) for nr in range(1, 201)])
script("fanout200", f"for i in $(seq 1 200); do {SRUN} & done\nwait\n")
