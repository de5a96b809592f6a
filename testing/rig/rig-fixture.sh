#!/bin/sh
# Run-wide fixtures of the bus tests, shared by every test run on the machine:
# the project's polkit actions where polkitd reads them, and a system-log
# receiver on /dev/log where the machine has none. Each run holds a reference
# (named after its CTest process); the last run to let go takes them away.
# References of runs that died are dropped.
#   rig-fixture.sh polkit-install|polkit-remove POLICY
#   rig-fixture.sh syslog-start|syslog-stop SINK_PROGRAM
set -eu
cmd=$1 arg=$2
state=/run/morvik-test-rig
mkdir -p "$state/refs"
exec 9>"$state/lock"
flock 9
owner=$PPID

prune() {
  for ref in "$state/refs/$1".*; do
    [ -e "$ref" ] || continue
    kill -0 "${ref##*.}" 2>/dev/null || rm -f "$ref"
  done
}
refs_left() { ls "$state/refs/$1".* >/dev/null 2>&1; }

case $cmd in
polkit-install)
  prune polkit
  target=/usr/share/polkit-1/actions/$(basename "$arg")
  if ! cmp -s "$arg" "$target" 2>/dev/null; then
    if [ -e "$target" ] && [ ! -e "$state/polkit.installed" ]; then cp -p "$target" "$state/polkit.kept"; fi
    install -m 0644 "$arg" "$target"
    touch "$state/polkit.installed"
  fi
  touch "$state/refs/polkit.$owner"
  ;;
polkit-remove)
  rm -f "$state/refs/polkit.$owner"
  prune polkit
  refs_left polkit && exit 0
  [ -e "$state/polkit.installed" ] || exit 0
  target=/usr/share/polkit-1/actions/$(basename "$arg")
  rm -f "$target" "$state/polkit.installed"
  if [ -e "$state/polkit.kept" ]; then mv "$state/polkit.kept" "$target"; fi
  ;;
syslog-start)
  prune syslog
  if ! { [ -e "$state/syslog.pid" ] && kill -0 "$(cat "$state/syslog.pid")" 2>/dev/null; }; then
    rm -f "$state/syslog.pid"
    # The receiver lives on after this script: it must not inherit the lock.
    "$arg" start "$state/syslog.txt" "$state/syslog.pid" 9>&-
  fi
  touch "$state/refs/syslog.$owner"
  ;;
syslog-stop)
  rm -f "$state/refs/syslog.$owner"
  prune syslog
  refs_left syslog && exit 0
  "$arg" stop "$state/syslog.pid"
  ;;
*) echo "usage: $0 polkit-install|polkit-remove POLICY | syslog-start|syslog-stop SINK" >&2; exit 2 ;;
esac
