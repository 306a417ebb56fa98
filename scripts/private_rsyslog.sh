#!/usr/bin/env bash
# Starts or stops an unprivileged rsyslogd that listens on <dir>/log.sock and writes what it
# receives to <dir>/messages, for tests and demos that must not touch the system log.
#   scripts/private_rsyslog.sh start <dir>    (waits until the socket exists)
#   scripts/private_rsyslog.sh stop <dir>
set -euo pipefail

usage() { echo "usage: $0 start|stop <dir>" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pidfile="$dir/rsyslogd.pid"

case "$action" in
  start)
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      echo "rsyslogd already runs for $dir" >&2
      exit 0
    fi
    rsyslogd=$(command -v rsyslogd || echo /usr/sbin/rsyslogd)
    mkdir -p "$dir/work"
    rm -f "$dir/log.sock"
    touch "$dir/messages"
    cat >"$dir/rsyslog.conf" <<CONF
global(workDirectory="$dir/work")
module(load="imuxsock" SysSock.Use="off")
input(type="imuxsock" Socket="$dir/log.sock" CreatePath="on")
template(name="ZelJobPrivate" type="string"
         string="%timegenerated:::date-rfc3339% sev=%syslogseverity-text% fac=%syslogfacility-text% tag=%syslogtag% msg=%msg%\n")
*.* action(type="omfile" file="$dir/messages" template="ZelJobPrivate")
CONF
    "$rsyslogd" -n -f "$dir/rsyslog.conf" -i "$pidfile" </dev/null >"$dir/rsyslogd.out" 2>&1 &
    for _ in $(seq 1 100); do
      [ -S "$dir/log.sock" ] && [ -f "$pidfile" ] && exit 0
      sleep 0.05
    done
    echo "rsyslogd did not come up; see $dir/rsyslogd.out" >&2
    exit 1
    ;;
  stop)
    [ -f "$pidfile" ] || exit 0
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    rm -f "$pidfile" "$dir/log.sock"
    ;;
  *) usage ;;
esac
