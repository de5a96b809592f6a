#!/usr/bin/env bash
# Runs the cipher benchmark and prints the speed ratio of DecryptionData to
# OpenSSL (1.0 = as fast as OpenSSL). Also times the `openssl enc` command on
# the same amount of data, as a second reference.
# usage: bench/cipher/run.sh [BUILD_DIR] [MiB]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${MORVIK_BUILD_DIR:-$root/build}}
mib=${2:-64}
bin=$(find "$build" -type f -name morvik-bench-cipher -perm -u+x | head -n1)
if [ -z "$bin" ]; then
  echo "morvik-bench-cipher not found under $build; build the bench target first" >&2
  exit 1
fi
"$bin" "$mib"

# The hex-text key as openssl wants it: hex of its 32 ASCII characters.
key_text=$(printf '%s' pkravotenmulqirsedbanotcvwx4097 | od -An -tx1 | tr -d ' \n' | cut -c1-32)
key=$(printf '%s' "$key_text" | od -An -tx1 | tr -d ' \n')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c "$((mib << 20))" /dev/urandom > "$tmp/body"
start=$(date +%s.%N)
openssl enc -d -aes-256-ecb -nopad -K "$key" -in "$tmp/body" -out "$tmp/plain"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "openssl enc:     %.3f s  (command line, includes file I/O)\n", e - s }' 
