#!/bin/sh
# Puts the project's polkit actions where polkitd reads them, for the length of
# a test run, and takes them away again afterwards. A file that was already
# there (a real installation) is kept aside and put back.
#   polkit-actions.sh install POLICY STATE_DIR | remove POLICY STATE_DIR
set -eu
cmd=$1 policy=$2 state=$3
target=/usr/share/polkit-1/actions/$(basename "$policy")
mkdir -p "$state"
case $cmd in
install)
  if [ -e "$target" ] && cmp -s "$policy" "$target"; then exit 0; fi
  if [ -e "$target" ]; then cp -p "$target" "$state/kept.policy"; fi
  install -m 0644 "$policy" "$target"
  touch "$state/installed"
  ;;
remove)
  [ -e "$state/installed" ] || exit 0
  rm -f "$target" "$state/installed"
  if [ -e "$state/kept.policy" ]; then mv "$state/kept.policy" "$target"; fi
  ;;
*) echo "usage: $0 install|remove POLICY STATE_DIR" >&2; exit 2 ;;
esac
