#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, the installation and the Debian packages,
# an AddressSanitizer + UndefinedBehaviorSanitizer build, and a bounded run of the fuzzers (job
# file, report input and registry file readers).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"

echo "== normal build"
"$root/scripts/build.sh" build -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
(cd build && ctest --output-on-failure -j "$(nproc)")

echo "== installation and packages"
"$root/scripts/package_test.sh" build

echo "== sanitizer build"
"$root/scripts/build.sh" build-asan -DZELJOB_SANITIZE=ON -DZELJOB_BENCH=OFF
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
# Leaks of system libraries (the desktop bus, Graphviz) that are not the program's own; no list
# of the suppressions used, which would land on the standard error that tests compare.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/windowed/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd build-asan && ctest --output-on-failure -j "$(nproc)")

echo "== fuzzing"
"$root/scripts/fuzz.sh" "${ZELJOB_FUZZ_SECONDS:-60}"
echo "== all tests passed"
