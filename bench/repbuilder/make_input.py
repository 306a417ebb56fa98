#!/usr/bin/env python3
"""Writes an administrators' report input of N job lines, each including its own log of about
SIZE bytes: make_input.py FOLDER [N [SIZE]]. Files already there with the right size are kept."""

import os
import sys

folder = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
size = int(sys.argv[3]) if len(sys.argv) > 3 else 1024 * 1024
os.makedirs(os.path.join(folder, "run"), exist_ok=True)

line = "2026-12-21 01:{m:02}:{s:02} INFO  stage loader: table <CUSTOMER_{n}> row {r} & done\n"
body = "".join(line.format(m=r // 60 % 60, s=r % 60, n=r % 97, r=r) for r in range(16000))
body = (body * (size // len(body) + 1))[:size]

out = ["<ReportInfo>", "Job Description\t: Benchmark run of %d job lines" % count,
       "Start Time Job\t: 2026 Dec 21 01:00:00", "End Time Job  \t: 2026 Dec 21 03:47:00",
       "</ReportInfo>"]
for i in range(count):
    log = os.path.join(folder, "run", "TarkJob~7_%d_log.txt" % (10 * (i + 1)))
    if not os.path.exists(log) or os.path.getsize(log) != size:
        with open(log, "w") as f:
            f.write(("job line %d\n" % (i + 1)) + body[: size - len("job line %d\n" % (i + 1))])
    start, end = i * 10, i * 10 + 9
    t = lambda s: "2026 Dec 21 %02d:%02d:%02d" % (1 + s // 3600, s // 60 % 60, s % 60)
    failed = i % 50 == 7
    out += ["<Heading>", "Line %d (Stage Loader)  :  %s" % (i + 1, "FAILED" if failed else "OK"),
            "<FileSummary>", "Start Time\t: " + t(start), "End Time  \t: " + t(end),
            "</FileSummary>", "<FileInclude>", log]
with open(os.path.join(folder, "TarkJob~7_RepDef.txt"), "w", newline="") as f:
    f.write("\r\n".join(out) + "\r\n")
