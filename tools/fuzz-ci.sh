#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and
# runs each for a bounded time over its seed corpus. A crash, a sanitizer
# report, a leak or an input that hangs fails the run; the input that did it
# is kept under <build>/fuzz-artifacts/.
#   MORVIK_FUZZ_BUILD_DIR  build folder (default: build-fuzz in the source tree)
#   MORVIK_FUZZ_SECONDS    seconds per target (default: 15)
#   MORVIK_FUZZ_BUILD_ONLY set to 1: configure and build, run nothing
#                          (bench/fuzz/run-long.sh builds this way)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVIK_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${MORVIK_FUZZ_SECONDS:-15}
started=$SECONDS

# The whole tree is compiled with coverage instrumentation and the address
# and undefined-behaviour sanitizers, so that the project's libraries the
# targets link are seen by libFuzzer and checked like the targets themselves.
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
# The manifests are written anew by every configure; one left from a target
# that no longer exists would name nothing to build.
rm -rf "$build/fuzz-targets"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
  -DMORVIK_FUZZ=ON -DMORVIK_WERROR=ON >/dev/null

shopt -s nullglob
manifests=("$build"/fuzz-targets/*.target)
if [ ${#manifests[@]} -eq 0 ]; then
  echo "fuzz-ci: no fuzz targets in $build" >&2
  exit 1
fi
targets=()
for manifest in "${manifests[@]}"; do
  targets+=("$(basename "$manifest" .target)")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
echo "fuzz-ci: ${#targets[@]} targets built in $((SECONDS - started)) s"
if [ "${MORVIK_FUZZ_BUILD_ONLY:-0}" = 1 ]; then
  exit 0
fi

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
failed=0
for manifest in "${manifests[@]}"; do
  name=$(basename "$manifest" .target)
  { read -r program; read -r seeds; read -r options; } <"$manifest"
  # New inputs found in this run stay out of the committed seeds.
  scratch=$(mktemp -d)
  log=$build/fuzz-$name.log
  status=0
  # shellcheck disable=SC2086 # the options are separate words
  # timeout: a target that hangs at its end (libFuzzer's own -timeout covers
  # single inputs only) fails the run instead of stalling it.
  timeout -k 10 $((seconds + 120)) "$program" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" $options "$scratch" "$seeds" >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "fuzz-ci: $name: ${executions:-no} executions in about $seconds s, exit status $status"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz-ci: $name failed; inputs kept in $artifacts" >&2
    failed=1
  fi
done
echo "fuzz-ci: done in $((SECONDS - started)) s"
exit "$failed"
