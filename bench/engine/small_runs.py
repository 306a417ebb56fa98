#!/usr/bin/env python3
"""Writes the small-run benchmark jobs and the same graphs for make into one folder.

empty, one, chain10, chain100, fanout10, fanout100: "User Batchfile" lines running /bin/true;
chains wait for the line before, fan-outs have no waits.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from job_files import chain, chain_wait, fanout, line, write_job, write_makefile  # noqa: E402

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)

for name, count, is_chain in [("empty", 0, False), ("one", 1, False), ("chain10", 10, True),
                              ("chain100", 100, True), ("fanout10", 10, False),
                              ("fanout100", 100, False)]:
    waits = chain_wait if is_chain else (lambda nr: "")
    write_job(out, name, [line(nr, wait=waits(nr)) for nr in range(1, count + 1)])
    write_makefile(out, name, chain(count) if is_chain else fanout(count))
