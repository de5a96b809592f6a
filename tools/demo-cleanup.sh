# Sourced by tools/run.sh: takes away everything the demo put on the machine
# for its length, on every way out (success, failure, Ctrl-C, a killed child).
#
# The demo records what it made in these variables as it goes; an empty one
# means "not made":
#   demo_folder    the demo's folder under /tmp (drives, trees, logs)
#   demo_rule      the polkit rules file that grants the user the actions
#   demo_key       the public key installed for the demo's signed firmware
#   demo_server    the process id of the update server
# demo_cleanup runs each step whatever the steps before it gave (the shell's
# -e is off inside it) and keeps the exit status the script was leaving with.
demo_folder=""
demo_rule=""
demo_key=""
demo_server=""

demo_cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM
  if [ -n "$demo_server" ]; then
    kill "$demo_server" 2>/dev/null
    # A server that does not end on TERM within 5 s is killed: the clean-up
    # never waits on it for long.
    local tries=50
    while [ "$tries" -gt 0 ] && kill -0 "$demo_server" 2>/dev/null; do
      sleep 0.1
      tries=$((tries - 1))
    done
    kill -9 "$demo_server" 2>/dev/null
    # A stopped server's status (143) is not the demo's.
    wait "$demo_server" 2>/dev/null
  fi
  [ -n "$demo_rule" ] && rm -f -- "$demo_rule"
  [ -n "$demo_key" ] && rm -f -- "$demo_key"
  [ -n "$demo_folder" ] && rm -rf -- "$demo_folder"
  demo_server="" demo_rule="" demo_key="" demo_folder=""
  return "$status"
}

# Runs demo_cleanup when the script ends, and ends it (130 for Ctrl-C, 143
# for TERM) after cleaning up when a signal comes.
demo_cleanup_on_exit() {
  trap 'demo_cleanup' EXIT
  trap 'demo_cleanup; exit 130' INT
  trap 'demo_cleanup; exit 143' TERM
}
