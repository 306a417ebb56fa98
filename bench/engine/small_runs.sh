#!/usr/bin/env bash
# The fixed cost of small runs, by hand: bench/engine/small_runs.sh [build-dir] [before-build-dir]
# ZelJob against make -j on the same graphs and against spawn_floor, a minimal program that
# spawns the same processes (hyperfine, side by side in one run). With a second build tree (an
# older commit built outside the repository) its zeljob runs in the same hyperfine run, as
# "before". Builds older than the program-relative registry look-up read their registry file from
# the configured prefix; BEFORE_REGISTRY=<that build>/registry.reg runs "before" through env with
# it (one exec more, which "env before" shows on its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
zeljob="$build/bin/zeljob"
floor="$build/bin/spawn_floor"
before=${2:-}
if [ -n "$before" ]; then
  case "$before" in /*) ;; *) before="$root/$before" ;; esac
  [ -x "$before/bin/zeljob" ] || { echo "no $before/bin/zeljob" >&2; exit 1; }
fi
work=$(mktemp -d /tmp/zeljob-small-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/engine/small_runs.py" "$work"
# Each build's zeljob reads the registry file of its own build tree (its tools folder).
unset ZELJOB_REGISTRY
# The log entries go to a socket nobody reads (a failed send is reported on stderr only).
export ZELJOB_EVENTLOG_SOCKET="$work/nobody.sock"
# No display: command-line mode must not pay for one.
unset DISPLAY WAYLAND_DISPLAY
cd "$work"

run() {  # name, floor mode, floor count
  local earlier=()
  if [ -n "$before" ] && [ -n "${BEFORE_REGISTRY:-}" ]; then
    earlier=(-n "env true" "env ZELJOB_REGISTRY=$BEFORE_REGISTRY /bin/true"
      -n "before $1" "env ZELJOB_REGISTRY=$BEFORE_REGISTRY $before/bin/zeljob $work/$1.xml")
  elif [ -n "$before" ]; then
    earlier=(-n "before $1" "$before/bin/zeljob $work/$1.xml")
  fi
  hyperfine -N --warmup 3 --min-runs 20 --export-markdown "$work/$1.md" \
    "${earlier[@]}" \
    -n "zeljob $1" "$zeljob $work/$1.xml" \
    -n "make -j $1" "make -s -j -f $work/$1.mk" \
    -n "floor $1" "$floor $2 $3 /bin/true" >"$work/$1.log" 2>&1 ||
    { cat "$work/$1.log" >&2; exit 1; }
  tail -n +3 "$work/$1.md"
}
echo "| Command | Mean [ms] | Min [ms] | Max [ms] | Relative |"
echo "|:---|---:|---:|---:|---:|"
run empty fanout 0
run one fanout 1
run chain10 chain 10
run fanout10 fanout 10
run chain100 chain 100
run fanout100 fanout 100
