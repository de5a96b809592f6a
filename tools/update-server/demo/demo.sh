#!/usr/bin/env bash
# The update server of the demo: offers firmware VT1.3.0 (an enciphered
# image made with morvik-fwimage) to disks of the R420E line on a VT1.x
# firmware, such as demo/r420e.drive, on 127.0.0.1 port 3230, the address the
# NetFlash plug-in uses unless its configuration names another. Runs until
# it is stopped (SIGTERM or Ctrl-C); every request is logged.
#
#   tools/update-server/demo/demo.sh [BUILD_DIR [WORK_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-${MORVIK_BUILD_DIR:-$root/build}}
work=${2:-$(mktemp -d /tmp/morvik-updates.XXXXXX)}
server=$build/stage/files/bin/morvik-update-server
fwimage=$build/tools/fwimage/morvik-fwimage
for tool in "$server" "$fwimage"; do
  [ -x "$tool" ] || { echo "demo.sh: $tool is missing; build the project first" >&2; exit 1; }
done
mkdir -p "$work"
head -c $((3 * 32768)) /dev/urandom >"$work/payload.bin"
"$fwimage" --encipher "$work/payload.bin" "$work/R420E_VT130.sfb"
cat >"$work/catalogue.conf" <<CATALOGUE
# Firmware of the demo update server.
[R420E VT1.3.0]
file = R420E_VT130.sfb
version = VT1.3.0
product_marker = R420E
firmware = VT1.*
CATALOGUE
echo "demo.sh: firmware in $work, requests logged to $work/requests.log"
exec "$server" --log "$work/requests.log" "$work"
