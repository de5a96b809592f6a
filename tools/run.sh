#!/usr/bin/env bash
# Brings up the whole of Morvik on any Debian 12 machine, SATA disks or not:
# installs the dependencies, builds, installs into /opt/apps/com.velta.morvik,
# then starts a private system bus with polkitd and morvik-service in front
# of simulated SSDs (testing/drives/demo-drives.conf), and morvik-gui on
# them with the sample plug-ins, and the demo's update server with a signing
# key whose public half the installation trusts until the demo ends. The
# program runs as the user who called this script (through sudo) where it
# can, on that user's display when there is one; otherwise under Xvfb, where
# a screenshot is saved and named.
#
#   tools/run.sh            run the demo (Ctrl-C or the tray menu's Exit ends it)
#
# Environment: MORVIK_BUILD_DIR (default ./build), MORVIK_DEMO_SHOT (the
# screenshot under Xvfb, default $MORVIK_BUILD_DIR/morvik-demo.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVIK_BUILD_DIR:-$root/build}
prefix=/opt/apps/com.velta.morvik
shot=${MORVIK_DEMO_SHOT:-$build/morvik-demo.png}

say() { echo "run.sh: $*"; }

# The second stage runs under morvik-simdrives, which has set
# DBUS_SYSTEM_BUS_ADDRESS to its private bus.
if [ "${1:-}" = "--gui-stage" ]; then
  demo=$2 user=$3
  uid=$(id -u "$user") gid=$(id -g "$user") home=$(getent passwd "$user" | cut -d: -f6)
  # The program with its installation, and the sample plug-ins beside the
  # installed ones: a tree of its own, so the installation stays untouched.
  tree=$demo/tree
  mkdir -p "$tree/files/bin" "$tree/entries/plugins"
  cp "$prefix/files/bin/morvik-gui" "$tree/files/bin/"
  for dir in files/config files/res files/help entries/locale entries/GConf; do
    ln -s "$prefix/$dir" "$tree/$dir"
  done
  ln -s "$prefix/files/bin/config" "$tree/files/bin/config"
  cp -a "$prefix/entries/plugins/." "$tree/entries/plugins/" 2>/dev/null || true
  if [ -d "$build/tests/plugins/tree-demo/entries/plugins" ]; then
    cp "$build"/tests/plugins/tree-demo/entries/plugins/*.so "$tree/entries/plugins/"
  fi
  runtime=$demo/runtime
  mkdir -p "$runtime" && chown "$uid:$gid" "$runtime" && chmod 700 "$runtime"
  as_user() {
    if [ "$uid" -eq 0 ]; then
      env HOME="$home" XDG_RUNTIME_DIR="$runtime" "$@"
    else
      setpriv --reuid="$uid" --regid="$gid" --init-groups \
        env HOME="$home" USER="$user" LOGNAME="$user" XDG_RUNTIME_DIR="$runtime" "$@"
    fi
  }
  gui=$tree/files/bin/morvik-gui

  if [ -n "${DISPLAY:-}" ] && as_user env -u WAYLAND_DISPLAY xdotool getdisplaygeometry >/dev/null 2>&1; then
    say "morvik-gui on display $DISPLAY as $user; the tray menu's Exit (or Ctrl-C) ends the demo"
    as_user "$gui"
    exit 0
  fi

  say "no display: morvik-gui runs under Xvfb with a tray host"
  exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$demo/xvfb.log")
  xvfb=$!
  read -r -t 20 number <&3 || { say "Xvfb did not start (see $demo/xvfb.log)"; exit 1; }
  export DISPLAY=:$number
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 \
    --transparent false --tint 0x303030 >"$demo/trayer.log" 2>&1 &
  tray=$!
  sleep 1
  as_user "$gui" >"$demo/gui.log" 2>&1 &
  program=$!
  stop_x() {
    kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true
    kill "$tray" "$xvfb" 2>/dev/null || true; wait "$tray" 2>/dev/null || true
  }
  trap stop_x EXIT
  trap 'exit 143' INT TERM
  for _ in $(seq 60); do
    xdotool search --onlyvisible --name '^Morvik$' >/dev/null 2>&1 && break
    kill -0 "$program" 2>/dev/null || { say "morvik-gui ended early (see $demo/gui.log)"; exit 1; }
    sleep 0.5
  done
  sleep 6 # the disks are read, the worn one is found and the tray icon blinks
  mkdir -p "$(dirname "$shot")"
  import -window root "$shot"
  say "screenshot of the running program: $shot"
  # Leave like a user: the tray menu's last entry, Exit.
  icon=""
  for w in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null || true); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -lt 64 ]; then icon="$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"; break; fi
  done
  if [ -n "$icon" ]; then
    xdotool mousemove $icon click 3 && sleep 0.5 && xdotool key Up Return
    for _ in $(seq 20); do kill -0 "$program" 2>/dev/null || break; sleep 0.5; done
  fi
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=MORVIK_BUILD_DIR,MORVIK_DEMO_SHOT,DISPLAY,XAUTHORITY "$0" "$@"
fi
user=${SUDO_USER:-root}

"$root/tools/deps.sh"
"$root/tools/build.sh"
say "installing into $prefix and the system's bus, polkit and desktop directories"
cmake --install "$build" >/dev/null

# shellcheck source=tools/demo-cleanup.sh
. "$root/tools/demo-cleanup.sh"
demo_cleanup_on_exit
demo=$(mktemp -d /tmp/morvik-demo.XXXXXX)
demo_folder=$demo
chmod 755 "$demo"

# True when logind runs and knows an active local session of the user, whose
# programs polkit then counts as active.
active_session() {
  pidof systemd-logind >/dev/null 2>&1 || return 1
  local uid session
  uid=$(id -u "$1")
  for session in /run/systemd/sessions/*; do
    [ -f "$session" ] || continue
    grep -qx "UID=$uid" "$session" && grep -qx "ACTIVE=1" "$session" && grep -qx "REMOTE=0" "$session" && return 0
  done
  return 1
}

# Without an active logind session (no logind at all, or a remote login) every
# caller counts as inactive, and polkit would refuse the program's reads: for
# the length of the demo a rule grants the program's actions to the user.
if [ "$user" != root ] && ! active_session "$user"; then
  rule=/etc/polkit-1/rules.d/49-morvik-demo-$user.rules
  mkdir -p /etc/polkit-1/rules.d
  demo_rule=$rule
  cat >"$rule" <<EOF
// Installed by Morvik's tools/run.sh for its demo; removed when the demo ends.
polkit.addRule(function(action, subject) {
    if ((action.id == "com.velta.morvik" || action.id == "com.velta.morvik.read")
        && subject.user == "$user")
        return polkit.Result.YES;
});
EOF
  say "polkit rule for $user: $rule (removed at the end)"
fi

# The demo's update server signs its firmware with a key pair of its own,
# whose public half the installation trusts for the length of the demo.
mkdir -m 700 "$demo/keys"
openssl genpkey -algorithm ed25519 -out "$demo/keys/signing-key.pem" 2>"$demo/keys/openssl.log"
trusted_key=$prefix/files/config/firmware-keys/morvik-demo-$$.pem
demo_key=$trusted_key
openssl pkey -in "$demo/keys/signing-key.pem" -pubout -out "$trusted_key" 2>>"$demo/keys/openssl.log"
chmod 644 "$trusted_key"
say "firmware signing key of this demo trusted as $trusted_key (removed at the end)"

say "update server on 127.0.0.1:3230 offering VT1.3.0 to R420E disks; requests logged to $demo/updates/requests.log"
"$root/tools/update-server/demo/demo.sh" "$build" "$demo/updates" "$demo/keys/signing-key.pem" \
  >"$demo/update-server.log" 2>&1 &
demo_server=$!

say "simulated SSDs from testing/drives/demo-drives.conf; /dev/sdb is worn down to its life threshold, /dev/sdd is an R420E disk with an update waiting"
"$build/tools/simdrives/morvik-simdrives" --work "$demo/drives" "$root/testing/drives/demo-drives.conf" \
  --exec "$root/tools/run.sh" --gui-stage "$demo" "$user"
