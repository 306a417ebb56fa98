#!/usr/bin/env python3
"""Median reaction of a chain: a line's end (its own last time stamp) to its follower's start."""
import statistics
import sys

start, end = {}, {}
for row in open(sys.argv[1]):
    what, name, ns = row.split()
    (start if what == "start" else end)[int(name)] = int(ns)
gaps = [(start[i + 1] - end[i]) / 1e6 for i in sorted(end) if i + 1 in start]
print(f"reaction over {len(gaps)} links: median {statistics.median(gaps):.2f} ms, "
      f"min {min(gaps):.2f} ms, max {max(gaps):.2f} ms")
