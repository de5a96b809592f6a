#!/bin/sh
# Starts the udev daemon for the hot-plug tests and stops it afterwards. It
# re-broadcasts the kernel's device events with the /dev path of each node.
# Only one daemon may run on a machine and it acts on every device, so it is
# shared by all test runs: each run holds a reference (named after its CTest
# process), and the last run to let go stops the daemon, if this script
# started it, and removes what did not exist before (/run/udev, /dev/disk).
# References of runs that died are dropped. A daemon that was already
# running (the machine's own) is used and left alone.
#   udevd-fixture.sh start|stop
set -u
cmd=$1
state=/run/morvik-test-udevd
udevd=/lib/systemd/systemd-udevd
mkdir -p "$state/refs"
exec 9>"$state/lock"
flock 9
owner=$PPID

prune() {
  for ref in "$state/refs/"*; do
    [ -e "$ref" ] || continue
    kill -0 "${ref##*/}" 2>/dev/null || rm -f "$ref"
  done
}
refs_left() { ls "$state/refs/"* >/dev/null 2>&1; }
ours() { [ -f "$state/pid" ] && [ "$(cat "/proc/$(cat "$state/pid")/comm" 2>/dev/null)" = systemd-udevd ]; }

case $cmd in
start)
  prune
  touch "$state/refs/$owner"
  if udevadm control --ping --timeout=2 >/dev/null 2>&1; then
    exit 0
  fi
  [ -x "$udevd" ] || { echo "udevd-fixture: $udevd missing (Debian package udev)" >&2; exit 1; }
  rm -f "$state/made"
  [ -e /run/udev ] || echo /run/udev >> "$state/made"
  [ -e /dev/disk ] || echo /dev/disk >> "$state/made"
  setsid "$udevd" >"$state/udevd.log" 2>&1 < /dev/null 9>&- &
  echo $! > "$state/pid"
  i=0
  while ! udevadm control --ping --timeout=1 >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      echo "udevd-fixture: the udev daemon did not come up" >&2
      cat "$state/udevd.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  ;;
stop)
  rm -f "$state/refs/$owner"
  prune
  refs_left && exit 0
  if ours; then
    pid=$(cat "$state/pid")
    kill "$pid"
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    kill -9 "$pid" 2>/dev/null
  fi
  if [ -f "$state/made" ]; then
    while read -r path; do
      rm -rf "$path"
    done < "$state/made"
  fi
  rm -f "$state/pid" "$state/made" "$state/udevd.log"
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
