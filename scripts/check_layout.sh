#!/usr/bin/env bash
# Checks the house rules the build alone cannot show: no file below the windowed module includes
# a Qt header, no lower floor includes a header from a floor above it, and no test or script
# changes the machine's accounts or kernel settings (tests run beside other programs that do),
# and no source file grows past 600 lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"
status=0
qt=$(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/[^>"]*)[>"]' \
  app editor engine graph jobfile model platform util || true)
if [ -n "$qt" ]; then
  echo "check_layout: Qt header included outside src/windowed:"; echo "$qt"; status=1
fi
# Each floor may include only the floors below it.
declare -A below=(
  [util]="util"
  [platform]="platform util"
  [model]="model platform util"
  [jobfile]="jobfile model platform util"
  [graph]="graph model platform util"
  [engine]="engine jobfile model platform util"
  [app]="app engine graph jobfile model platform util"
  [editor]="editor engine graph jobfile model platform util"
  [windowed]="windowed app editor engine graph jobfile model platform util"
)
for floor in "${!below[@]}"; do
  while IFS= read -r line; do
    target=${line#*\"}; target=${target%%/*}
    ok=0
    for b in ${below[$floor]}; do [ "$target" = "$b" ] && ok=1; done
    if [ $ok -eq 0 ]; then echo "check_layout: $floor includes a floor above: $line"; status=1; fi
  done < <(grep -rhE '^#include "[a-z]+/' "$floor" || true)
done
# Accounts and kernel settings are the machine's: a test that acts as another user takes on a
# free numeric id instead (tests/support/other_user.h).
cd "$root"
machine=$(grep -rnwE 'useradd|userdel|usermod|groupadd|groupdel|groupmod|adduser|deluser|addgroup|delgroup|chpasswd|newusers|sysctl' \
  tests scripts fuzz bench --exclude=check_layout.sh || true)
if [ -n "$machine" ]; then
  echo "check_layout: a test or script changes the machine's accounts or kernel settings:"
  echo "$machine"; status=1
fi
# One concept per file: a file that grows past 600 lines holds more than one.
long=$(find src tests bench fuzz tools scripts -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' \
  -o -name '*.c' -o -name '*.py' -o -name '*.sh' \) -exec wc -l {} + | awk '$2 != "total" && $1 > 600')
if [ -n "$long" ]; then
  echo "check_layout: files of more than 600 lines:"; echo "$long"; status=1
fi
[ $status -eq 0 ] && echo "check_layout: ok"
exit $status
