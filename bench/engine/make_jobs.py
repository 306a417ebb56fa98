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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from job_files import chain, chain_wait, fanout, line, write_job, write_makefile  # noqa: E402

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)


def make_and_ninja(name, deps):  # deps: list of (target, [prerequisites])
    write_makefile(out, name, deps)
    with open(os.path.join(out, name + ".ninja"), "w") as f:
        f.write("rule run\n  command = /bin/true\n")
        for t, pre in deps:
            f.write(f"build {t}: run" + (" | " + " ".join(pre) if pre else "") + "\n")
        f.write("default " + " ".join(t for t, _ in deps) + "\n")


write_job(out, "chain100", [line(i, wait=chain_wait(i)) for i in range(1, 101)])
make_and_ninja("chain100", chain(100))
write_job(out, "fanout1000", [line(i) for i in range(1, 1001)])
make_and_ninja("fanout1000", fanout(1000))

stamp = os.path.join(out, "stamp.sh")
with open(stamp, "w") as f:
    # bash's clock variable: a time stamp without starting another program
    f.write('#!/bin/bash\necho "start $2 ${EPOCHREALTIME/./}000" >> "$1"\n'
            'echo "end $2 ${EPOCHREALTIME/./}000" >> "$1"\n')
os.chmod(stamp, 0o755)
trace = os.path.join(out, "reaction-trace.txt")
write_job(out, "reaction100", [line(i, program=stamp, options=f"{trace} {i}",
                                     wait=chain_wait(i)) for i in range(1, 101)])
# The same chain under make, for its reaction beside ours.
make_trace = os.path.join(out, "reaction-trace-make.txt")
write_makefile(out, "reaction100", chain(100), lambda t: f"@{stamp} {make_trace} {t[1:]}")
write_job(out, "empty", [])  # what a run costs besides its lines: run folder, reports, log entry
write_job(out, "nostart32767", [line(i, typ="Unknown", program="") for i in range(1, 32768)])
write_job(out, "nostart_reverse32767",
          [line(i, typ="Unknown", program="", wait=str(i + 1) if i < 32767 else "")
           for i in range(1, 32768)])
