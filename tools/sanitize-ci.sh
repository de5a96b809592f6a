#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer (leak
# checking on) in a build folder of its own and runs the CTest suite there
# (unit, bus and end-to-end tests). Any sanitizer report fails the run: a test
# program's own report fails its test (the sanitizers end it with a non-zero
# status); the rig (tests/support/rig) checks the service for leaks when it
# stops it, prints the service's reports under the test that ran it and fails
# that test; and a report anywhere in the tests' output fails the run.
# Must run as root, like tools/test.sh.
#   MORVIK_ASAN_BUILD_DIR  build folder (default: build-asan in the source tree)
#   MORVIK_ASAN_COMPILER   gcc (default) or clang
#   MORVIK_ASAN_EXCLUDE    CTest -E regex of tests to leave out (default: none)
# Extra arguments go to ctest (for example -R scan).
#
# Nothing is left out by default: the slowest case, scan.write (writes and
# verifies 3 GiB through the service on a loop disk), takes about 10 s here as
# in the normal run. Should a case grow too slow for this run, leave it out
# here with MORVIK_ASAN_EXCLUDE (for example '^scan\.write$'); the normal run
# (tools/test.sh) keeps every case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVIK_ASAN_BUILD_DIR:-$root/build-asan}
compiler=${MORVIK_ASAN_COMPILER:-gcc}
exclude=${MORVIK_ASAN_EXCLUDE:-}

case $compiler in
gcc) cc=gcc cxx=g++ ;;
clang) cc=clang cxx=clang++ ;;
*) echo "sanitize-ci: MORVIK_ASAN_COMPILER must be gcc or clang" >&2; exit 2 ;;
esac

"$root/tools/deps.sh"
cc=$(command -v "$cc")
cxx=$(command -v "$cxx")
# CMake throws away a cache made with another compiler and with it the -D
# settings below, silently: start such a folder afresh instead.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi

start=$SECONDS
# MORVIK_SANITIZE adds -fsanitize=address,undefined -fno-omit-frame-pointer
# -fno-sanitize-recover=undefined to every compile and link (root
# CMakeLists.txt) and makes the test rig sanitizer-aware. -O1 -g1 (line
# tables: enough for the reports' stacks) builds about a third faster than
# -O2 -g.
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DMORVIK_SANITIZE=ON -DMORVIK_WERROR=ON >/dev/null
if ! grep -qx "MORVIK_SANITIZE:BOOL=ON" "$build/CMakeCache.txt"; then
  echo "sanitize-ci: $build is not configured with MORVIK_SANITIZE=ON" >&2
  exit 1
fi
configured=$SECONDS

# verify_asan_link_order=0: umockdev's preload sits in front of the ASan
# runtime in the programs that run under it (the service, which the rig starts
# with the option as well, and the tests' SG_IO probes); ASan refuses that
# order without it. Reports go to standard error (a log_path file makes ASan
# call mkdir() at start-up, which umockdev's preload is not ready for).
# fast_unwind_on_malloc=0: whole allocation stacks through Qt, glib and the
# like, which have no frame pointers; lsan.supp matches frames deep in them.
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Build steps that run built programs are sanitized too.
cmake --build "$build" -j"$(nproc)"
built=$SECONDS

cd "$build"
status=0
ctest --output-on-failure --no-tests=error -j"$(nproc)" ${exclude:+-E "$exclude"} "$@" || status=$?
tested=$SECONDS

# A report that a test program printed for a child process whose end it did
# not check fails the run too. Every report ends with a SUMMARY line.
if grep -q "SUMMARY: [A-Za-z]*Sanitizer" Testing/Temporary/LastTest.log; then
  echo "sanitize-ci: sanitizer reports in the test output (Testing/Temporary/LastTest.log):" >&2
  grep -n "^[0-9]*/[0-9]* Test: \|SUMMARY: [A-Za-z]*Sanitizer" Testing/Temporary/LastTest.log \
    | grep -B1 "SUMMARY: " >&2 || true
  status=1
fi
echo "sanitize-ci: configure $((configured - start)) s, build $((built - configured)) s, tests $((tested - built)) s, total $((tested - start)) s"
exit "$status"
