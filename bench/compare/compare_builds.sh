#!/usr/bin/env bash
# compare_builds.sh NEW_BUILD OLD_BUILD: runs a table of job files (cases.py) with both builds'
# zeljob and compares what users and tools see: --check and --graph output, the progress lines,
# the exit status, the report inputs, the run record and the run folder's files, and the system
# log entry, with times, ids, pids and other run-specific values normalised (normalise.py).
# Prints each difference as a unified diff, and exits 1 on any, 0 when there is none.
# CASES="waits resume" runs only those cases; KEEP=1 keeps the work folder; TIMEOUT (seconds,
# default 300) ends a run that takes longer (exit status 137 in its outputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 NEW_BUILD OLD_BUILD" >&2; exit 2; }
new=$(realpath "$1")
old=$(realpath "$2")
for build in "$new" "$old"; do
  if [ ! -x "$build/bin/zeljob" ] || [ ! -d "$build/tools" ]; then
    echo "$build: no build tree (bin/zeljob, tools/)" >&2
    exit 2
  fi
done
python=/usr/bin/python3
work=$(mktemp -d "${TMPDIR:-/tmp}/zeljob-compare.XXXXXX")
cleanup() {
  if [ "${KEEP:-0}" = 1 ]; then echo "work folder kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
"$python" "$here/cases.py" "$work/cases" "$root/examples"

setting() { "$python" -c 'import json,sys; v=json.load(open(sys.argv[1]))
v=v.get(sys.argv[2], sys.argv[3]); print(" ".join(v) if isinstance(v, list) else v)' "$@"; }

# Waits up to a minute for the programs a run left running in the case folder to end.
settle() {
  local dir=$1 tries=0 p busy
  while [ $tries -lt 600 ]; do
    busy=0
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/cwd" 2>/dev/null)" = "$dir" ] && { busy=1; break; }
    done
    [ $busy = 0 ] && return 0
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "$dir: programs still running after a minute" >&2
}

# Runs zeljob with the given arguments in the case folder; outputs go to <tag>.out/.err/.rc and
# the system log entries to syslog-<tag>.txt. With a stop count, SIGTERM is sent (once, or twice
# half a second apart) once the file "marker" exists.
run_zeljob() {
  local bin=$1 tag=$2 stops=$3
  shift 3
  local sock="$work/sock/$side-$case-$tag" sink pid rc=0 tries=0
  "$python" "$here/normalise.py" --sink "$sock" "syslog-$tag.txt" &
  sink=$!
  while [ ! -S "$sock" ] && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
  # timeout hands the stop requests on to zeljob and ends a run that hangs.
  ZELJOB_EVENTLOG_SOCKET=$sock timeout --foreground -s KILL "${TIMEOUT:-300}" "$bin" "$@" \
    >"$tag.out" 2>"$tag.err" &
  pid=$!
  if [ "$stops" -gt 0 ]; then
    tries=0
    while [ ! -e marker ] && [ $tries -lt 600 ]; do sleep 0.05; tries=$((tries + 1)); done
    kill -TERM "$pid" 2>/dev/null || true
    if [ "$stops" -gt 1 ]; then sleep 0.5; kill -TERM "$pid" 2>/dev/null || true; fi
  fi
  wait "$pid" || rc=$?
  echo "$rc" >"$tag.rc"
  kill -TERM "$sink"
  wait "$sink" || true
}

run_case() {
  local build=$1 dir="$work/$side/$case"
  mkdir -p "$work/$side" "$work/sock"
  cp -r "$work/cases/$case" "$dir"
  (
    cd "$dir"
    local args dirs d
    args=$(setting case.json args job.xml)
    dirs=$(setting case.json dirs "")
    for d in $dirs; do mkdir -p "$d"; done
    run_zeljob "$build/bin/zeljob" check 0 --check "$args"
    run_zeljob "$build/bin/zeljob" graph 0 --graph "$args"
    mv graph.out graph.svg
    if [ "$(setting case.json run True)" = True ]; then
      run_zeljob "$build/bin/zeljob" run1 "$(setting case.json stop 0)" "$args"
      if [ "$(setting case.json resume False)" = True ]; then
        local record
        record=$(find log -name '*_Run.json' | head -n 1)
        run_zeljob "$build/bin/zeljob" run2 0 --resume "$record"
      fi
    fi
  )
  settle "$dir"
  "$python" "$here/normalise.py" "$dir" "$work/$side-norm/$case" "$new" "$old"
}

export LC_ALL=C.UTF-8 TZ=UTC
unset DISPLAY WAYLAND_DISPLAY ZELJOB_REGISTRY ZELJOB_EXECUTOR || true
differences=0
for case in ${CASES:-$(ls "$work/cases")}; do
  for side in new old; do
    if [ $side = new ]; then run_case "$new"; else run_case "$old"; fi
  done
  for file in $( (ls "$work/new-norm/$case"; ls "$work/old-norm/$case") | sort -u); do
    a="$work/old-norm/$case/$file" b="$work/new-norm/$case/$file"
    [ -e "$a" ] || a=/dev/null
    [ -e "$b" ] || b=/dev/null
    if ! out=$(diff -u --label "old: $case/$file" --label "new: $case/$file" "$a" "$b"); then
      echo "=== difference in $file, job $case"
      echo "$out"
      differences=$((differences + 1))
    fi
  done
  echo "case $case compared" >&2
done
if [ $differences -gt 0 ]; then
  echo "$differences output(s) differ" >&2
  exit 1
fi
echo "no difference" >&2
