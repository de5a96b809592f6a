#!/usr/bin/env bash
# Takes off what `cmake --install <build>` put there: every file and link of
# <build>/install_manifest.txt, then the directories that installation
# created (<build>/install_created_dirs.txt, written by its first step), each
# only when it is empty. Directories that were there before the installation
# stay, and so does anything else found in the created ones. An installation
# into a DESTDIR is taken off from that DESTDIR, which the record names: a
# DESTDIR given in the environment must be the same.
#   tools/uninstall.sh [BUILD] [COMPONENT]
#     BUILD      the build folder that was installed (default: build)
#     COMPONENT  for an installation of one component (cmake --install
#                --component): its manifest install_manifest_<COMPONENT>.txt
# As root for an installation into the system; the `uninstall` target of the
# build runs it too.
set -euo pipefail

say() { echo "uninstall: $*"; }
fail() {
  echo "uninstall: $*" >&2
  exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -d "$build" ] || fail "no build folder $build"
if [ -n "${2:-}" ]; then
  manifest=$build/install_manifest_$2.txt
  record=$build/install_created_dirs_$2.txt
else
  manifest=$build/install_manifest.txt
  record=$build/install_created_dirs.txt
fi
[ -f "$manifest" ] || fail "nothing to take off: no $manifest (was $build installed?)"

# Where the installation went. A manifest without a record is not one of
# cmake --install (CPack leaves one behind after staging its package) or
# predates the record: its paths may be another installation's.
[ -f "$record" ] ||
  fail "no $record: install again with cmake --install (it records what it creates), then uninstall"
first=$(head -n 1 "$record")
case $first in
"# DESTDIR="*) destdir=${first#"# DESTDIR="} ;;
*) fail "$record does not name the DESTDIR of the installation" ;;
esac
if [ -n "${DESTDIR+set}" ] && [ "$DESTDIR" != "$destdir" ]; then
  fail "the installation went to DESTDIR '$destdir', not '$DESTDIR'"
fi
say "taking off the installation of $build${destdir:+ from DESTDIR $destdir}"

files=0
while IFS= read -r path || [ -n "$path" ]; do
  [ -n "$path" ] || continue
  path=$destdir$path
  if [ -L "$path" ] || [ -f "$path" ]; then
    rm -f -- "$path"
    files=$((files + 1))
  elif [ -e "$path" ]; then
    echo "uninstall: kept $path: not a file" >&2
  fi
done <"$manifest"

dirs=0
kept=0
# Deepest first, so a folder is empty by the time its parent is tried.
while IFS= read -r dir; do
  dir=$destdir$dir
  [ -d "$dir" ] || continue
  if rmdir -- "$dir" 2>/dev/null; then
    dirs=$((dirs + 1))
  else
    echo "uninstall: kept $dir: not empty" >&2
    kept=$((kept + 1))
  fi
done < <(tail -n +2 "$record" | awk 'NF { print length($0) "\t" $0 }' | sort -rn | cut -f2-)
rm -f -- "$record" "$manifest"
say "removed $files files and links and $dirs directories; $kept directories kept because something else is in them"
