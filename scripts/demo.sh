#!/usr/bin/env bash
# Sets up, builds and runs the demo nightly job (examples/nightly_extraction.xml) from the
# repository root, then shows where its two HTML reports, its run folder and its log entry are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
# ZELJOB_BUILD_DIR names another build tree (default build/).
build=${ZELJOB_BUILD_DIR:-build}
"$root/scripts/build.sh" "$build"

out=out/demo
rm -rf "$out"
mkdir -p "$out/log" "$out/drop"
# The drop folder of the archiving step: two files from yesterday's load, one of today.
for f in customers_1.dat orders_1.dat; do
  echo "extracted rows" > "$out/drop/$f"
  touch -d '2 days ago' "$out/drop/$f"
done
echo "extracted rows" > "$out/drop/orders_2.dat"
export ZELJOB_REGISTRY="$root/$build/registry.reg"

cleanups=()
trap 'for c in "${cleanups[@]}"; do eval "$c" >/dev/null 2>&1 || true; done' EXIT

# ZELJOB_EXECUTOR=slurm runs every job line as an srun step: on the cluster named by SLURM_CONF,
# or else on a one-node cluster started here for the demo (as root) and stopped at the end.
if [ "${ZELJOB_EXECUTOR:-}" = slurm ] && [ -z "${SLURM_CONF:-}" ]; then
  slurm_dir="$root/$out/slurm"
  "$root/scripts/slurm_local_cluster.sh" start "$slurm_dir"
  export SLURM_CONF="$slurm_dir/slurm.conf"
  cleanups+=("'$root/scripts/slurm_local_cluster.sh' stop '$slurm_dir'")
fi

# A private system log, so that the run's entry really lands somewhere one can read.
syslog_dir=
if [ -x "$root/scripts/private_rsyslog.sh" ] && command -v rsyslogd >/dev/null 2>&1; then
  syslog_dir="$root/$out/syslog"
  if "$root/scripts/private_rsyslog.sh" start "$syslog_dir"; then
    export ZELJOB_EVENTLOG_SOCKET="$syslog_dir/log.sock"
    cleanups+=("'$root/scripts/private_rsyslog.sh' stop '$syslog_dir'")
  else
    syslog_dir=
  fi
fi

echo "== running $build/bin/zeljob examples/nightly_extraction.xml"
set +e
"$build/bin/zeljob" examples/nightly_extraction.xml
status=$?
set -e

run_folder=$(ls -d "$out"/log/*/ 2>/dev/null | tail -1)
echo
echo "== exit status $status (0 without errors, 1 with errors, 2 fatal, 3 no job file)"
echo "administrators' report: $root/$out/nightly_admin.htm"
echo "end users' report:      $root/$out/nightly_user.htm"
echo "run folder:             $root/${run_folder%/}"
if [ -n "$syslog_dir" ]; then
  for _ in $(seq 1 40); do
    grep -q ZelJob "$syslog_dir/messages" 2>/dev/null && break
    sleep 0.05
  done
  echo "log entry ($syslog_dir/messages):"
  grep ZelJob "$syslog_dir/messages" || echo "  (none received)"
else
  echo "log entry: sent to ${ZELJOB_EVENTLOG_SOCKET:-/dev/log}"
fi
