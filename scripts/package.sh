#!/usr/bin/env bash
# Builds the two Debian packages, zeljob and zeljob-reference-tools, in their own build tree
# (default build-deb/) with Debian's hardening flags, and prints the paths of the .deb files.
#   scripts/package.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-deb}
case "$dir" in /*) ;; *) dir="$root/$dir" ;; esac

# The flags a Debian package build uses (fortified functions, stack protector, read-only
# relocations), so that lintian finds a hardened program.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CXXFLAGS="$cxxflags" CFLAGS="$cflags" LDFLAGS="$ldflags" \
    cmake -S "$root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_INSTALL_PREFIX=/usr -DZELJOB_TESTS=OFF -DZELJOB_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
rm -f "$dir"/packages/*.deb
(cd "$dir" && cpack -G DEB -B "$dir/packages" >/dev/null)
ls "$dir"/packages/*.deb
