#!/usr/bin/env python3
"""Writes the benchmark jobs and the same graphs for make and ninja into one folder.

chain100: 100 "User Batchfile" lines running /bin/true, each waiting for the one before.
fanout1000: 1000 independent lines running /bin/true.
reaction100: a chain of 100 lines running a script that records its start and end times.
empty: no lines at all (the fixed cost of a run: reports and log entry).
nostart32767: 32767 lines of a type without a program (none can start).
nostart_reverse32767: 32767 such lines, each waiting for the line after it (one per pass).
"""
import os
import sys
from xml.sax.saxutils import quoteattr

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
ATTRS = ["batch_line", "batch_line_description", "batch_line_type", "options", "wait",
         "stop_on_error", "active", "own_batch_file", "int_log_file", "int_err_file",
         "skip_on_error", "skip_on_success", "repeat_on_error", "repeat_on_success"]


def line(nr, typ="User Batchfile", program="/bin/true", options="", wait=""):
    values = [str(nr), f"step {nr}", typ, options, wait, "false", "true", program, "", "",
              "", "", "", ""]
    if not program:
        values = values[:7] + values[10:]
        names = ATTRS[:7] + ATTRS[10:]
    else:
        names = ATTRS
    return "<BatchLine " + " ".join(f"{n}={quoteattr(v)}" for n, v in zip(names, values)) + "/>"


def job(name, lines):
    logdir = os.path.join(out, "log-" + name)
    os.makedirs(logdir, exist_ok=True)
    head = (f'<DUZUVAZO_Job_specification Description="{name}" '
            f'LogFile={quoteattr(os.path.join(out, name + "-admin.htm"))} '
            f'UserFile={quoteattr(os.path.join(out, name + "-user.htm"))} '
            f'TempLogDir={quoteattr(logdir)} Exportdate="bench">')
    with open(os.path.join(out, name + ".xml"), "w") as f:
        f.write(head + "<BatchLines>" + "".join(lines) + "</BatchLines></DUZUVAZO_Job_specification>")


def make_and_ninja(name, deps):  # deps: list of (target, [prerequisites])
    with open(os.path.join(out, name + ".mk"), "w") as f:
        f.write(".PHONY: all " + " ".join(t for t, _ in deps) + "\n")
        f.write("all: " + " ".join(t for t, _ in deps) + "\n")
        for t, pre in deps:
            f.write(f"{t}: {' '.join(pre)}\n\t@/bin/true\n")
    with open(os.path.join(out, name + ".ninja"), "w") as f:
        f.write("rule run\n  command = /bin/true\n")
        for t, pre in deps:
            f.write(f"build {t}: run" + (" | " + " ".join(pre) if pre else "") + "\n")
        f.write("default " + " ".join(t for t, _ in deps) + "\n")


job("chain100", [line(i, wait=str(i - 1) if i > 1 else "") for i in range(1, 101)])
make_and_ninja("chain100", [(f"t{i}", [f"t{i-1}"] if i > 1 else []) for i in range(1, 101)])
job("fanout1000", [line(i) for i in range(1, 1001)])
make_and_ninja("fanout1000", [(f"t{i}", []) for i in range(1, 1001)])

stamp = os.path.join(out, "stamp.sh")
with open(stamp, "w") as f:
    # bash's clock variable: a time stamp without starting another program
    f.write('#!/bin/bash\necho "start $2 ${EPOCHREALTIME/./}000" >> "$1"\n'
            'echo "end $2 ${EPOCHREALTIME/./}000" >> "$1"\n')
os.chmod(stamp, 0o755)
trace = os.path.join(out, "reaction-trace.txt")
job("reaction100", [line(i, program=stamp, options=f"{trace} {i}",
                         wait=str(i - 1) if i > 1 else "") for i in range(1, 101)])
# The same chain under make, for its reaction beside ours.
make_trace = os.path.join(out, "reaction-trace-make.txt")
with open(os.path.join(out, "reaction100.mk"), "w") as f:
    f.write(".PHONY: all " + " ".join(f"t{i}" for i in range(1, 101)) + "\nall: t100\n")
    for i in range(1, 101):
        f.write(f"t{i}: {'t' + str(i - 1) if i > 1 else ''}\n\t@{stamp} {make_trace} {i}\n")
job("empty", [])  # what a run costs besides its lines: run folder, reports, log entry
job("nostart32767", [line(i, typ="Unknown", program="") for i in range(1, 32768)])
job("nostart_reverse32767", [line(i, typ="Unknown", program="",
                                 wait=str(i + 1) if i < 32767 else "") for i in range(1, 32768)])
