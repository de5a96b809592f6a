#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test. Must run as root:
# the tests start a private system bus, polkitd and the real service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
"$root/tools/build.sh"
build=${MORVIK_BUILD_DIR:-$root/build}
cd "$build"
status=0
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@" || status=$?
# CTest shows a passing test's output only in its log: bring the load test's
# figures (calls per second, signals, the service's memory) into view.
grep -h ' load: ' Testing/Temporary/LastTest.log 2>/dev/null | sed 's/^QINFO *: [^ ]* //' || true
exit "$status"
