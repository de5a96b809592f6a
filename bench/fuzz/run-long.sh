#!/usr/bin/env bash
# Runs every libFuzzer target for a longer time than CI does and prints the
# executions of each. The targets are built with tools/fuzz-ci.sh (same build
# folder, same flags). Each target keeps what it learns in a corpus of its
# own under <build>/fuzz-long/<target>/, so repeated runs go deeper; the
# committed seeds are read but never written. A crash stops nothing: the
# other targets still run, the input is kept under <build>/fuzz-artifacts/
# and the script exits with status 1.
#   usage: bench/fuzz/run-long.sh SECONDS [TARGET...]
#   MORVIK_FUZZ_BUILD_DIR  build folder (default: build-fuzz in the source tree)
#   MORVIK_FUZZ_JOBS       targets run at the same time (default: 1)
set -euo pipefail
seconds=${1:?usage: run-long.sh SECONDS [TARGET...]}
shift
case $seconds in '' | *[!0-9]*) echo "run-long: SECONDS must be a whole number" >&2; exit 2 ;; esac
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MORVIK_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${MORVIK_FUZZ_JOBS:-1}

MORVIK_FUZZ_BUILD_ONLY=1 MORVIK_FUZZ_BUILD_DIR=$build bash "$root/tools/fuzz-ci.sh" >/dev/null

shopt -s nullglob
manifests=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    manifest=$build/fuzz-targets/$name.target
    [ -f "$manifest" ] || { echo "run-long: no target $name in $build/fuzz-targets" >&2; exit 2; }
    manifests+=("$manifest")
  done
else
  manifests=("$build"/fuzz-targets/*.target)
fi

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

# One target: its log goes to <build>/fuzz-long-<name>.log.
run_one() {
  local manifest=$1 name program seeds options corpus log
  name=$(basename "$manifest" .target)
  { read -r program; read -r seeds; read -r options; } <"$manifest"
  corpus=$build/fuzz-long/$name
  log=$build/fuzz-long-$name.log
  mkdir -p "$corpus"
  # shellcheck disable=SC2086 # the options are separate words
  "$program" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" $options "$corpus" "$seeds" >"$log" 2>&1
}

pids=()
names=()
for manifest in "${manifests[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    sleep 1
  done
  run_one "$manifest" &
  pids+=($!)
  names+=("$(basename "$manifest" .target)")
done

failed=0
printf '%-26s %14s %10s %8s %6s  %s\n' target executions exec/s corpus cov status
for i in "${!pids[@]}"; do
  name=${names[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log=$build/fuzz-long-$name.log
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  corpus=$(find "$build/fuzz-long/$name" -type f | wc -l)
  result=ok
  if [ "$status" -ne 0 ]; then
    result="FAILED (exit $status, see $log)"
    failed=1
  fi
  printf '%-26s %14s %10s %8s %6s  %s\n' "$name" "${executions:-?}" "${rate:-?}" "$corpus" "${cov:-?}" "$result"
done
exit "$failed"
