#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted by the repository's .clang-format.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests tools bench fuzz -name '*.cpp' -o -name '*.h')
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "check_format: ok (${#files[@]} files)"
else
  echo "check_format: run clang-format -i on the files above"
  exit 1
fi
