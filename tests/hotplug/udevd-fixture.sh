#!/bin/sh
# Starts the udev daemon for the hot-plug tests and stops it afterwards. It
# re-broadcasts the kernel's device events with the /dev path of each node.
# Only one may run on a machine: when one already answers, it is used and
# left alone. What this daemon made (/run/udev, /dev/disk) is removed again
# when it did not exist before.
#   udevd-fixture.sh start STATE_DIR | stop STATE_DIR
set -u
cmd=$1 state=$2
udevd=/lib/systemd/systemd-udevd
mkdir -p "$state"

case $cmd in
start)
  rm -f "$state/pid" "$state/made"
  if udevadm control --ping --timeout=2 >/dev/null 2>&1; then
    echo "udevd-fixture: a udev daemon already runs; using it"
    exit 0
  fi
  [ -x "$udevd" ] || { echo "udevd-fixture: $udevd missing (Debian package udev)" >&2; exit 1; }
  [ -e /run/udev ] || echo /run/udev >> "$state/made"
  [ -e /dev/disk ] || echo /dev/disk >> "$state/made"
  setsid "$udevd" >"$state/udevd.log" 2>&1 < /dev/null &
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
  [ -f "$state/pid" ] || exit 0
  pid=$(cat "$state/pid")
  kill "$pid" 2>/dev/null
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  kill -9 "$pid" 2>/dev/null
  if [ -f "$state/made" ]; then
    while read -r path; do
      rm -rf "$path"
    done < "$state/made"
  fi
  rm -f "$state/pid" "$state/made"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
