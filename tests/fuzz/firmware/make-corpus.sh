#!/usr/bin/env bash
# Regenerates the fuzz seed corpus with the image builder. Segments carry a
# small payload so that the seeds stay a few kilobytes each.
# usage: make-corpus.sh PATH/TO/morvik-fwimage
set -euo pipefail
tool=${1:?usage: make-corpus.sh PATH/TO/morvik-fwimage}
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
head -c 100 /dev/zero | tr '\0' 'F' > "$tmp/payload"
: > "$tmp/empty"
"$tool" --segment-payload 64 "$tmp/payload" "$out/plain-2-segments.sfb"
"$tool" --segment-payload 64 --encipher -p 2 "$tmp/payload" "$out/enciphered-2-segments.sfb"
"$tool" --segment-payload 48 -s 3,1,3,2,5,6 --download-addr 0x4000 --exe-addr 0x4100 \
  "$tmp/payload" "$out/six-sections-3-segments.sfb"
"$tool" -n 0 -s 1,2,4,3 --checksum-start 512 "$tmp/empty" "$out/no-segments.sfb"
