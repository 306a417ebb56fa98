#!/usr/bin/env python3
"""Writes the editor benchmark's sleeping job: 8 reference tool lines that sleep 3 s in
parallel, then 8 more that wait for them (so the run spends its time waiting on its tools)."""
import os
import sys
from xml.sax.saxutils import quoteattr

out = os.path.abspath(sys.argv[1])
logdir = os.path.join(out, "log-sleeping")
os.makedirs(logdir, exist_ok=True)
lines = []
for i in range(1, 17):
    wait = ",".join(str(j) for j in range(1, 9)) if i > 8 else ""
    lines.append(f'<BatchLine batch_line="{i}" batch_line_description="sleep {i}" '
                 f'batch_line_type="Stage Loader" options="-sleep 3000" wait="{wait}" '
                 f'stop_on_error="false" active="true" skip_on_error="" skip_on_success="" '
                 f'repeat_on_error="" repeat_on_success=""/>')
with open(os.path.join(out, "sleeping.xml"), "w") as f:
    f.write(f'<DUZUVAZO_Job_specification Description="sleeping" '
            f'LogFile={quoteattr(os.path.join(out, "sleeping-admin.htm"))} '
            f'UserFile={quoteattr(os.path.join(out, "sleeping-user.htm"))} '
            f'TempLogDir={quoteattr(logdir)} Exportdate="bench"><BatchLines>' + "".join(lines) +
            "</BatchLines></DUZUVAZO_Job_specification>")
