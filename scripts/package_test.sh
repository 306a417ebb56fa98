#!/usr/bin/env bash
# Tests the installation as an administrator meets it:
#  1. `cmake --install` of a built tree to a temporary prefix (chosen only now), and the demo job
#     run from there with that prefix's registry file (loading no Qt library), the modules
#     installed as private modules (only the Graphviz module links Graphviz), and the editor
#     started through the tools folder's link;
#  2. the two Debian packages: built, their dependencies (the modules' libraries too), checked
#     by lintian, installed with apt-get, the demo job run from /usr/bin/zeljob, the editor
#     started through the tools folder's link, --help, --version, the man page, the desktop
#     entry, the metainfo, the example units, the registry file kept as a conffile, then removed
#     again.
#   scripts/package_test.sh [build-dir]    (a built tree, default build/)
# The package part needs root (or sudo). It installs into a private view of the machine: in a
# mount namespace of its own, /usr, /etc and /var are overlaid by scratch layers that go with the
# namespace, so the machine's installed files never change (other programs and test runs beside
# this one see none of it), also when a check fails or the test is killed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

fail() {
  echo "package_test: FAILED: $*" >&2
  exit 1
}
ok() { echo "package_test: ok: $*"; }

# run_demo NAME PROGRAM EXAMPLES: runs the demo job with PROGRAM in a fresh scratch folder
# holding a copy of the EXAMPLES folder, with no ZELJOB_REGISTRY (the program must find the
# registry file of its installation) and no display; checks exit status 0, both reports and the
# log entry.
run_demo() {
  local name=$1 program=$2 examples=$3
  local scratch="$work/demo-$name"
  mkdir -p "$scratch/out/demo/log" "$scratch/out/demo/drop"
  cp -r "$examples" "$scratch/examples"
  : >"$syslog/messages"
  local status=0
  # The loader's record on standard error shows every library the run (and its tools) loaded.
  (cd "$scratch" && env -u ZELJOB_REGISTRY -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files \
    ZELJOB_EVENTLOG_SOCKET="$syslog/log.sock" "$program" examples/nightly_extraction.xml) \
    >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
  [ "$status" -eq 0 ] || { cat "$scratch/stderr" >&2; fail "$name: demo run exit status $status"; }
  # Some tools are Qt programs of their own; the program itself loads neither Qt nor its module.
  ! grep -qE 'file=[^ ]*zeljob-windowed\.so|file=libQt6[^ ]* \[0\];  needed by [^ ]*/zeljob ' \
    "$scratch/stderr" || fail "$name: the command-line run loaded Qt"
  ! grep -qE 'file=[^ ]*(zeljob-graphviz\.so|libgvc\.so)' "$scratch/stderr" ||
    fail "$name: the command-line run loaded Graphviz"
  grep -q "run result: Finished without errors" "$scratch/stderr" ||
    fail "$name: no result line on standard error"
  for report in nightly_admin.htm nightly_user.htm; do
    grep -q "</html>" "$scratch/out/demo/$report" 2>/dev/null || fail "$name: no report $report"
  done
  for _ in $(seq 1 40); do
    grep -q "EventID 8103" "$syslog/messages" && break
    sleep 0.05
  done
  grep -qE 'sev=info fac=user tag=ZelJob\[[0-9]+\]:.*\[EventID 8103\]' "$syslog/messages" ||
    fail "$name: no log entry: $(cat "$syslog/messages")"
  ok "$name: demo job ran from $program: exit 0, both reports, log entry, no Qt or Graphviz library"
  # The run's record holds against the schema that the installation ships beside the examples.
  local schema="${examples%/examples}/run-record.schema.json"
  [ -f "$schema" ] || fail "$name: no run record schema at $schema"
  /usr/bin/python3 "$root/tests/support/check_run_records.py" "$schema" \
    "$scratch"/out/demo/log/*/*_Run.json || fail "$name: the demo's run record against the schema"
  ok "$name: run record valid against $schema"
}

# check_editor NAME PROGRAM: the editor comes up through PROGRAM (the tools folder's link, as a
# launcher would start it) with its windowed module, on the offscreen platform.
check_editor() {
  local name=$1 program=$2
  local err="$work/editor-$name.err"
  env QT_QPA_PLATFORM=offscreen LD_DEBUG=files "$program" 2>"$err" &
  local pid=$!
  for _ in $(seq 1 100); do
    grep -q 'file=.*libqoffscreen.so ' "$err" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -q 'file=.*libqoffscreen.so ' "$err" ||
    { grep -v '^ *[0-9]*:' "$err" >&2; fail "$name: the editor did not start through $program"; }
  ok "$name: the editor starts through $program"
}

version=$(sed -n 's/^project(ZelJob VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
changelog_version=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "packaging/debian/changelog is at $changelog_version, the project at $version"

# installed_checks DEB...: installs the packages, checks the installed program and its files,
# and purges the packages again. Run only in the private view (as root).
installed_checks() {
  local debs=("$@") before installed_here
  before=$(dpkg-query -W -f='${Package}\n' | sort)
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${debs[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install"; }
  mapfile -t installed_here < <(comm -13 <(echo "$before") \
    <(dpkg-query -W -f='${Package}\n' | sort))
  ok "installed: ${installed_here[*]}"

  run_demo package /usr/bin/zeljob /usr/share/zeljob/examples
  check_editor package /usr/lib/zeljob/tools/zeljob

  zeljob --version >"$work/version" || fail "zeljob --version exit status"
  [ "$(cat "$work/version")" = "zeljob $version" ] || fail "--version says $(cat "$work/version")"
  env -u ZELJOB_REGISTRY zeljob --help >"$work/help" || fail "zeljob --help exit status"
  for line in "Usage: zeljob" "  /etc/zeljob/registry.reg" "  /usr/lib/zeljob/tools/" \
      "  3  the job file cannot be loaded or is no job file" "  ZELJOB_REGISTRY"; do
    grep -qF -- "$line" "$work/help" || fail "--help lacks \"$line\""
  done
  ok "--help and --version"

  man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z /usr/share/man/man1/zeljob.1.gz 2>&1 >/dev/null)
  [ -z "$man_warnings" ] || fail "man page warnings: $man_warnings"
  ok "man page without warnings"

  desktop=/usr/share/applications/zeljob.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  # Opening a job file from a file manager must never run it: no file type, no file argument.
  ! grep -q '^MimeType=' "$desktop" || fail "the desktop entry registers a file type"
  grep -qx 'Exec=zeljob' "$desktop" || fail "the desktop entry passes arguments: $(grep ^Exec "$desktop")"
  appstreamcli validate --no-net /usr/share/metainfo/org.zeljob.zeljob.metainfo.xml ||
    fail "appstreamcli validate"
  ok "desktop entry and metainfo"

  # The journal's catalog explains the four kinds of run entry (/var is the private view's).
  catalog=/usr/lib/systemd/catalog/zeljob.catalog
  [ -f "$catalog" ] || fail "no journal catalog at $catalog"
  journalctl --update-catalog || fail "journalctl --update-catalog"
  [ "$(journalctl --list-catalog | grep -c ' zeljob: ')" -eq 4 ] ||
    fail "the journal's catalog lists $(journalctl --list-catalog | grep -c ' zeljob: ') zeljob kinds"
  ok "journal catalog"

  for unit in zeljob-nightly.service zeljob-nightly.timer; do
    cp "/usr/share/zeljob/examples/$unit" "$work/$unit"
  done
  systemd-analyze verify "$work/zeljob-nightly.timer" "$work/zeljob-nightly.service" ||
    fail "systemd-analyze verify of the example units"
  ok "example units"

  # A local edit of the registry file (the real tools in another folder) survives an upgrade.
  sed -i 's|/usr/lib/zeljob/tools/|/opt/vendor/tools/|' /etc/zeljob/registry.reg
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall \
    "${debs[0]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "reinstall"; }
  grep -qF '"Nexa_utils_path"="/opt/vendor/tools/"' /etc/zeljob/registry.reg ||
    fail "the upgrade replaced the edited registry file"
  ok "registry file kept as a conffile"

  env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${installed_here[@]}" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge"; }
  for gone in /usr/bin/zeljob /usr/lib/zeljob /etc/zeljob; do
    [ ! -e "$gone" ] || fail "$gone is left after the packages were purged"
  done
  ok "packages removed"
}

if [ "${1:-}" = --in-private-view ]; then
  # As root in a mount namespace of this run's own: the outside run's scratch folder, whose
  # view/ takes the overlays' layers, and the packages.
  syslog="$2/syslog"
  view="$2/view"
  shift 2
  mount -t tmpfs zeljob-package-view "$view"
  for d in usr etc var; do
    mkdir "$view/$d" "$view/$d.work"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$view/$d,workdir=$view/$d.work" "/$d"
  done
  # Root's files of this half stay in the view too, away from the caller's scratch folder.
  work="$view/scratch"
  mkdir "$work"
  installed_checks "$@"
  exit 0
fi

build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
work=$(mktemp -d)
syslog="$work/syslog"
mkdir "$work/view"
cleanup() {
  local status=$?
  "$root/scripts/private_rsyslog.sh" stop "$syslog" >/dev/null 2>&1 || true
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

# The run's system log entry goes to a private rsyslogd, so the check reads a real log.
"$root/scripts/private_rsyslog.sh" start "$syslog"

# --- 1. cmake --install to a prefix given only at install time --------------------------------
prefix="$work/prefix with blank"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
grep -qF "\"Nexa_utils_path\"=\"$prefix/lib/zeljob/tools/\"" "$prefix/etc/zeljob/registry.reg" ||
  fail "the prefix's registry file does not name its tools folder"
[ "$(readlink "$prefix/lib/zeljob/tools/zeljob")" = "../../../bin/zeljob" ] ||
  fail "no relative link to the program in the tools folder"
appstreamcli validate-tree --no-net "$prefix" >"$work/tree.log" 2>&1 ||
  { cat "$work/tree.log" >&2; fail "appstreamcli validate-tree of the installed tree"; }
# Started through the tools folder's link, as a launcher does, it still reads its prefix's file.
env -u ZELJOB_REGISTRY "$prefix/lib/zeljob/tools/zeljob" --help >"$work/link-help" ||
  fail "--help through the tools folder's link"
grep -qxF "  $prefix/etc/zeljob/registry.reg" "$work/link-help" ||
  fail "the program in the tools folder reads another registry file: $(cat "$work/link-help")"
run_demo prefix "$prefix/bin/zeljob" "$prefix/share/zeljob/examples"
[ "$(stat -c %a "$prefix/lib/zeljob/modules/zeljob-windowed.so")" = 644 ] ||
  fail "the windowed module is not installed as a private module (mode 0644)"
[ "$(stat -c %a "$prefix/lib/zeljob/modules/zeljob-graphviz.so")" = 644 ] ||
  fail "the Graphviz module is not installed as a private module (mode 0644)"
# Only the Graphviz module links Graphviz; the program loads it for a dot layout alone.
for file in "$prefix/bin/zeljob" "$prefix/lib/zeljob/modules/zeljob-windowed.so"; do
  ! readelf -d "$file" | grep -qE 'NEEDED.*\[lib(gvc|cgraph|cdt|pathplan)\.' ||
    fail "$file links Graphviz"
done
# It lays out a small job with dot all the same, through the module it loads.
LD_DEBUG=files "$prefix/bin/zeljob" --graph "$prefix/share/zeljob/examples/nightly_extraction.xml" \
  >"$work/graph.svg" 2>"$work/graph.err" || fail "--graph of the installed program"
grep -q 'file=libgvc\.so.*needed by .*/lib/zeljob/modules/zeljob-graphviz\.so' "$work/graph.err" ||
  fail "the installed program laid out the job without its Graphviz module"
grep -q '</svg>' "$work/graph.svg" || fail "no SVG from the installed program's --graph"
ok "prefix: only the Graphviz module links Graphviz, and --graph lays out with it"
check_editor prefix "$prefix/lib/zeljob/tools/zeljob"

# --- 2. the Debian packages ---------------------------------------------------------------------
for p in zeljob zeljob-reference-tools; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    fail "$p is installed on this machine; the test checks a fresh install and its removal, so remove it first"
  fi
done
"$root/scripts/package.sh" build-deb >"$work/package.log" 2>&1 ||
  { tail -n 40 "$work/package.log" >&2; fail "building the packages"; }
debs=("$root/build-deb/packages/zeljob_${version}_"*.deb
      "$root/build-deb/packages/zeljob-reference-tools_${version}_"*.deb)
for deb in "${debs[@]}"; do [ -f "$deb" ] || fail "no package $deb"; done
# The dependencies come from every shared object in the package, the dlopened modules too.
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for library in libgvc6 libcgraph6 libqt6widgets6 libqt6charts6 libsystemd0; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" ||
    fail "the zeljob package does not depend on $library: $depends"
done
ok "the zeljob package depends on Graphviz's, Qt's and systemd's libraries"

# Lintian: every tag is shown, errors fail the test.
lintian_status=0
lintian --fail-on error --display-info "${debs[@]}" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"
ok "lintian: no errors"
dpkg-deb --ctrl-tarfile "${debs[0]}" | tar -xO ./conffiles | grep -qx /etc/zeljob/registry.reg ||
  fail "the registry file is no conffile"

# The packages go into the private view: a mount namespace of their own, whose /usr, /etc and
# /var take every change in layers that end with it.
"${sudo_cmd[@]}" unshare --mount --propagation private bash "$0" --in-private-view "$work" \
  "${debs[@]}"
echo "package_test: all passed"
