#!/usr/bin/env bash
# Regenerates the IDENTIFY and SMART seeds of the protocol and client fuzz
# targets from the sample simulated drives, with the seed writer of a fuzz
# build folder (it is built here if need be).
# usage: make-corpus.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: make-corpus.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
fuzz=$(dirname "$here")
drives=$(cd "$fuzz/../../testing/drives" && pwd)
cmake --build "$build" --target morvik-fuzz-seed-sectors -j2 >/dev/null
tool=$build/tests/fuzz/seeds/morvik-fuzz-seed-sectors
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" "$tmp" "$drives"/*.drive
for side in protocol client; do
  mkdir -p "$fuzz/$side/corpus-identify" "$fuzz/$side/corpus-smart"
  cp "$tmp"/identify-* "$fuzz/$side/corpus-identify/"
  cp "$tmp"/smart-* "$fuzz/$side/corpus-smart/"
done
# The service's IDENTIFY target also takes the caller's slice behind the
# sector: offset and length (2 bytes each, LE), exchange flag, drive status.
slice() { { cat "$tmp/identify-healthy"; printf "$2"; } > "$fuzz/protocol/corpus-identify/$1"; }
slice identify-healthy-serial-swapped '\x14\x00\x14\x00\x01\x00'
slice identify-healthy-model-odd-length '\x36\x00\x07\x00\x01\x00'
slice identify-healthy-past-the-sector '\xfe\x01\x04\x00\x00\x00'
slice identify-healthy-drive-fails '\x00\x00\x00\x02\x00\xf1'
