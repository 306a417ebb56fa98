#!/usr/bin/env python3
"""Writes the editor benchmark's sleeping job: 8 reference tool lines that sleep 3 s in
parallel, then 8 more that wait for them (so the run spends its time waiting on its tools)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from job_files import line, write_job  # noqa: E402

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
first = ",".join(str(j) for j in range(1, 9))
write_job(out, "sleeping",
          [line(i, typ="Stage Loader", program="", options="-sleep 3000",
                wait=first if i > 8 else "", description=f"sleep {i}") for i in range(1, 17)])
