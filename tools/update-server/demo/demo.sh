#!/usr/bin/env bash
# The update server of the demo: offers firmware VT1.3.0 (an enciphered
# image made with morvik-fwimage) to disks of the R420E line on a VT1.x
# firmware, such as demo/r420e.drive, on 127.0.0.1 port 3230, the address the
# NetFlash plug-in uses unless its configuration names another. Runs until
# it is stopped (SIGTERM or Ctrl-C); every request is logged. The firmware is
# signed with the Ed25519 private key PRIVATE_KEY (PEM); without one, a key
# pair is made in WORK_DIR, and the plug-in accepts the firmware once the
# public half is in files/config/firmware-keys/ of the installation.
#
#   tools/update-server/demo/demo.sh [BUILD_DIR [WORK_DIR [PRIVATE_KEY]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-${MORVIK_BUILD_DIR:-$root/build}}
work=${2:-$(mktemp -d /tmp/morvik-updates.XXXXXX)}
key=${3:-}
server=$build/stage/files/bin/morvik-update-server
fwimage=$build/tools/fwimage/morvik-fwimage
for tool in "$server" "$fwimage"; do
  [ -x "$tool" ] || { echo "demo.sh: $tool is missing; build the project first" >&2; exit 1; }
done
mkdir -p "$work"
if [ -z "$key" ]; then
  key=$work/signing-key.pem
  (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
  openssl pkey -in "$key" -pubout -out "$work/signing-key.pub.pem"
  echo "demo.sh: firmware signed with a new key; its public half, for files/config/firmware-keys/: $work/signing-key.pub.pem"
fi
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
exec "$server" --log "$work/requests.log" --key "$key" "$work"
