#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test. Must run as root:
# the tests start a private system bus, polkitd and the real service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
"$root/tools/build.sh"
build=${MORVIK_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
