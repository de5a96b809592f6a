#!/usr/bin/env bash
# The demo's clean-up on each way out of tools/run.sh: a script as strict as
# run.sh (set -euo pipefail) records a folder, a polkit rule, a key and an
# update server as the demo does, then ends in one of the ways below; every
# thing it recorded must be gone afterwards and its exit status must be the
# one named (never the stopped server's 143 after a successful demo).
#   demo_cleanup_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d /tmp/morvik-cleanup-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECTED_STATUS ENDING [SIGNAL [SERVER]]: ENDING is the script's
# last line; with SIGNAL the script waits and is sent SIGNAL once its server
# runs; SERVER is the server's shell command (default: sleep 300). @DIR@ in
# either stands for the case's folder.
run_case() {
  local name=$1 expected=$2 ending=$3 signal=${4:-} server=${5:-sleep 300}
  local dir=$work/$name
  mkdir -p "$dir"
  ending=${ending//@DIR@/$dir}
  server=${server//@DIR@/$dir}
  cat >"$dir/demo.sh" <<EOF
set -euo pipefail
. "$source_dir/tools/demo-cleanup.sh"
demo_cleanup_on_exit
demo_folder=\$(mktemp -d "$dir/folder.XXXXXX")
demo_rule="$dir/49-morvik-demo-user.rules"
echo rule >"\$demo_rule"
demo_key="$dir/demo-key.pem"
echo key >"\$demo_key"
bash -c "$server" &
demo_server=\$!
echo "\$demo_server" >"$dir/server.pid"
$ending
EOF
  local status
  if [ -n "$signal" ]; then
    # Job control, so that the script does not start with SIGINT ignored as
    # background commands of a script otherwise do.
    set -m
    bash "$dir/demo.sh" &
    local script=$!
    for _ in $(seq 100); do [ -s "$dir/server.pid" ] && break; sleep 0.05; done
    sleep 0.2
    kill "-$signal" "$script"
    # A script that ignored the signal would wait for its server for long:
    # it gets 30 s, then fails the case instead of the whole test timing out.
    for _ in $(seq 300); do kill -0 "$script" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$script" 2>/dev/null; then
      echo "FAIL: $name: the script did not end on SIG$signal"
      failures=$((failures + 1))
      kill -9 "$script" 2>/dev/null
    fi
    wait "$script"
    status=$?
    set +m
  else
    bash "$dir/demo.sh"
    status=$?
  fi
  local left=()
  [ "$status" -eq "$expected" ] || left+=("exit status $status, expected $expected")
  compgen -G "$dir/folder.*" >/dev/null && left+=("the demo folder")
  [ -e "$dir/49-morvik-demo-user.rules" ] && left+=("the polkit rule")
  [ -e "$dir/demo-key.pem" ] && left+=("the key")
  if [ -s "$dir/server.pid" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then
    left+=("the update server still runs")
    kill "$(cat "$dir/server.pid")"
  fi
  if [ ${#left[@]} -eq 0 ]; then
    echo "PASS: $name"
  else
    echo "FAIL: $name: $(IFS=';'; echo "${left[*]}")"
    failures=$((failures + 1))
  fi
}

run_case success 0 'exit 0'
run_case "last command ends well" 0 'true'
run_case failure 1 'false'
run_case "child killed" 137 "bash -c 'kill -9 \$\$'"
run_case "Ctrl-C" 130 'wait "$demo_server"' INT
run_case "terminated" 143 'wait "$demo_server"' TERM
# An update server that ignores TERM is killed, and the clean-up ends.
run_case "server ignores TERM" 0 'until [ -e "@DIR@/ready" ]; do sleep 0.05; done; exit 0' '' \
  "trap '' TERM; touch '@DIR@/ready'; exec sleep 300"

[ "$failures" -eq 0 ]
