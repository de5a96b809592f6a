#!/usr/bin/env bash
# Configures and builds Morvik into ./build (or $MORVIK_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVIK_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DMORVIK_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
