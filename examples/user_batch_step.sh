#!/bin/sh
# An example "User Batchfile" job line: archives the extraction files of a drop folder that
# are older than a day, keeping its own status file and log as the job engine expects.
#
#   user_batch_step.sh <status file> <log file> [drop folder] [archive folder]
#
# Put the same two paths in the job line's own status and log file fields, and the four
# arguments (quoted where they hold blanks) in its options. The first line of the status file
# says "running" while it works, then "ok", or "failure" when a step fails.
set -u

status_file=${1:?usage: user_batch_step.sh <status file> <log file> [drop folder] [archive folder]}
log_file=${2:?usage: user_batch_step.sh <status file> <log file> [drop folder] [archive folder]}
drop=${3:-.}
archive=${4:-$drop/archive}

# Whole-line writes beside the file, renamed into place: a reader never sees half a word.
write_status() {
  printf '%s\r\n' "$1" > "$status_file.tmp$$" && mv -f "$status_file.tmp$$" "$status_file"
}

log() {
  printf '%s %s\r\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >> "$log_file"
}

fail() {
  log "FAILED: $*"
  write_status failure
  exit 1
}

write_status running || exit 1
: > "$log_file" || fail "cannot write the log $log_file"
log "archiving extraction files of $drop into $archive"

[ -d "$drop" ] || fail "no drop folder $drop"
mkdir -p "$archive" || fail "cannot create $archive"

moved=0
list=$(mktemp) || fail "cannot create a temporary file"
trap 'rm -f "$list"' EXIT
find "$drop" -maxdepth 1 -type f -name '*.dat' -mtime +0 | sort > "$list" ||
  fail "cannot list $drop"
# Read from a file, not a pipe: a failure inside the loop must end the script itself.
while IFS= read -r file; do
  mv -f "$file" "$archive/" || fail "cannot move $file"
  log "archived $(basename "$file")"
  moved=$((moved + 1))
done < "$list"
kept=$(find "$drop" -maxdepth 1 -type f -name '*.dat' | wc -l)
log "done: $moved archived, $kept newer files kept"
write_status ok
