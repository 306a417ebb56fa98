#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and the demo need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
packages=(
  slurm-wlm slurmctld slurmd slurm-client munge slurmdbd mariadb-server
  build-essential cmake ninja-build make git pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libpugixml-dev libsystemd-dev
  libcurl4-openssl-dev exim4-daemon-light
  libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev libgraphviz-dev
  clang libclang-rt-14-dev clang-format
  hyperfine time xvfb xauth openbox rsyslog chromium
  python3 python3-jsonschema locales tzdata
  dpkg-dev lintian desktop-file-utils appstream man-db systemd
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "setup: installing ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# The packages' own services (the machine's MariaDB, slurmdbd, exim, ...) are not started by the
# install: the tests start private daemons of their own. A policy-rc.d that the machine has
# already is left as it is.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
  "${sudo_cmd[@]}" chmod 0755 "$policy"
  trap '"${sudo_cmd[@]}" rm -f "$policy"' EXIT
fi
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
