"""The jobs of places.sh in OUT: a chain of places (N independent lines, at most one at a time),
the same lines chained by their wait lists, and the same lines without a cap."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import job_files as jf  # noqa: E402

out = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
lines = [jf.line(nr) for nr in range(1, count + 1)]
jf.write_job(out, "places", lines, max_parallel_lines=1)
jf.write_job(out, "waits", [jf.line(nr, wait=jf.chain_wait(nr)) for nr in range(1, count + 1)])
jf.write_job(out, "nocap", lines)
