#!/usr/bin/env python3
"""Writes the small-run benchmark jobs and the same graphs for make into one folder.

empty, one, chain10, chain100, fanout10, fanout100: "User Batchfile" lines running /bin/true;
chains wait for the line before, fan-outs have no waits.
"""
import os
import sys
from xml.sax.saxutils import quoteattr

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
ATTRS = ["batch_line", "batch_line_description", "batch_line_type", "options", "wait",
         "stop_on_error", "active", "own_batch_file", "int_log_file", "int_err_file",
         "skip_on_error", "skip_on_success", "repeat_on_error", "repeat_on_success"]


def line(nr, wait=""):
    values = [str(nr), f"step {nr}", "User Batchfile", "", wait, "false", "true", "/bin/true",
              "", "", "", "", "", ""]
    return "<BatchLine " + " ".join(f"{n}={quoteattr(v)}" for n, v in zip(ATTRS, values)) + "/>"


def write(name, count, chain):
    logdir = os.path.join(out, "log-" + name)
    os.makedirs(logdir, exist_ok=True)
    lines = [line(i, str(i - 1) if chain and i > 1 else "") for i in range(1, count + 1)]
    with open(os.path.join(out, name + ".xml"), "w") as f:
        f.write(f'<DUZUVAZO_Job_specification Description="{name}" '
                f'LogFile={quoteattr(os.path.join(out, name + "-admin.htm"))} '
                f'UserFile={quoteattr(os.path.join(out, name + "-user.htm"))} '
                f'TempLogDir={quoteattr(logdir)} Exportdate="bench"><BatchLines>'
                + "".join(lines) + "</BatchLines></DUZUVAZO_Job_specification>")
    targets = [f"t{i}" for i in range(1, count + 1)]
    with open(os.path.join(out, name + ".mk"), "w") as f:
        f.write(".PHONY: all " + " ".join(targets) + "\nall: " + " ".join(targets) + "\n")
        for i, t in enumerate(targets, 1):
            pre = f"t{i - 1}" if chain and i > 1 else ""
            f.write(f"{t}: {pre}\n\t@/bin/true\n")


for name, count, chain in [("empty", 0, False), ("one", 1, False), ("chain10", 10, True),
                           ("chain100", 100, True), ("fanout10", 10, False),
                           ("fanout100", 100, False)]:
    write(name, count, chain)
