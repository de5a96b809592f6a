#!/usr/bin/env bash
# Installs the dependencies, builds Morvik and runs it.
# On a machine with a running system bus the service is installed under
# /opt/apps/com.velta.morvik and runs on that bus; on a machine without one
# (a container, a CI box) a private system bus with polkitd is started here
# and the service runs on it. Ctrl-C stops everything this script started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVIK_BUILD_DIR:-$root/build}
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=MORVIK_BUILD_DIR "$0" "$@"
fi

"$root/tools/deps.sh"
"$root/tools/build.sh"

pids=()
workdir=""
policy_installed=""
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; wait "${pids[i]}" 2>/dev/null || true; done
  [ -n "$policy_installed" ] && rm -f "$policy_installed"
  [ -n "$workdir" ] && rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

if gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
     --method org.freedesktop.DBus.GetId >/dev/null 2>&1; then
  echo "Installing into /opt/apps/com.velta.morvik and the system bus configuration"
  cmake --install "$build" >/dev/null
  gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ReloadConfig >/dev/null
  service=/opt/apps/com.velta.morvik/files/bin/morvik-service
else
  echo "No system bus here: starting a private one with polkitd"
  workdir=$(mktemp -d)
  chmod 755 "$workdir"
  sed -e "s#@SOCKET@#$workdir/bus#" -e "s#@PROJECT_POLICY@#$root/packaging/dbus/com.velta.morvik.dbus.conf#" \
    "$root/tests/support/rig/system-bus.conf.in" > "$workdir/bus.conf"
  dbus-daemon --config-file="$workdir/bus.conf" --nofork --nopidfile & pids+=($!)
  for _ in $(seq 100); do [ -S "$workdir/bus" ] && break; sleep 0.05; done
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$workdir/bus"
  target=/usr/share/polkit-1/actions/com.velta.morvik.policy
  if [ ! -e "$target" ]; then
    install -m 0644 "$root/packaging/polkit/com.velta.morvik.policy" "$target"
    policy_installed=$target
  fi
  /usr/lib/polkit-1/polkitd --no-debug & pids+=($!)
  service=$build/stage/files/bin/morvik-service
fi

"$service" & pids+=($!)
sleep 1
echo
echo "morvik-service runs on the system bus${DBUS_SYSTEM_BUS_ADDRESS:+ at $DBUS_SYSTEM_BUS_ADDRESS}"
echo "Try:"
echo "  ${DBUS_SYSTEM_BUS_ADDRESS:+DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS }gdbus call --system --dest com.velta.morvik.dbus --object-path / --method com.velta.morvik.dbus.getDiskinout"
echo "Press Ctrl-C to stop."
wait "${pids[-1]}"
