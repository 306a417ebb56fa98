#!/usr/bin/env bash
# How many sacct calls a run makes: a chain of 20 and a fan-out of 200 one-second lines, each
# line a Slurm job of its own, through a wrapper of sacct on PATH that counts its calls.
#   bench/cluster/sacct_calls.sh <build dir>   (SLURM_CONF names a cluster with accounting)
set -euo pipefail
build=$(cd "${1:?usage: $0 <build dir>}" && pwd)
: "${SLURM_CONF:?SLURM_CONF must name a cluster with accounting}"
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d /tmp/zeljob-sacct-calls.XXXXXX)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/bin"
real=$(command -v sacct)
cat >"$out/bin/sacct" <<WRAP
#!/bin/sh
echo "\$*" >> "\$SACCT_CALLS"
exec "$real" "\$@"
WRAP
chmod +x "$out/bin/sacct"
python3 - "$out" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from job_files import chain_wait, line, write_job
out = sys.argv[1]
sleep = "/bin/sleep"
write_job(out, "chain20", [line(nr, program=sleep, options="1", wait=chain_wait(nr))
                           for nr in range(1, 21)])
write_job(out, "fanout200", [line(nr, program=sleep, options="1") for nr in range(1, 201)])
PY
for job in chain20 fanout200; do
  : >"$out/$job.calls"
  start=$(date +%s.%N)
  (cd "$out" && PATH="$out/bin:$PATH" SACCT_CALLS="$out/$job.calls" ZELJOB_EXECUTOR=slurm \
    ZELJOB_REGISTRY="$build/registry.reg" "$build/bin/zeljob" "$out/$job.xml" 2>"$out/$job.err") ||
    true
  end=$(date +%s.%N)
  record=$(find "$out/log-$job" -name '*_Run.json' | head -1)
  with=$(python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print(sum(1 for l in r["lines"] if "state" in l.get("slurm", {})), len(r["lines"]))' "$record")
  echo "$job: $(wc -l <"$out/$job.calls") sacct calls, lines with Slurm's state: $with (of all), $(python3 -c "print(round($end - $start, 1))") s"
  grep -h 'no Slurm accounting' "$out/$job.err" || true
done
