#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR that already holds some of the
# system's folders and files of others, takes the installation off with
# tools/uninstall.sh, and checks that the tree is as before: every file,
# link and created folder gone, the folders and files that were there kept,
# and a folder the installation created but something else wrote into kept
# with just that in it. Uses the component Unspecified (every install rule of
# the project), so the build's own install_manifest.txt is never touched.
#   uninstall_test.sh BUILD UNINSTALL_SCRIPT
set -euo pipefail
build=$1
uninstall=$2
component=Unspecified
prefix=/opt/apps/com.velta.morvik

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

tree() { (cd "$1" && find . | LC_ALL=C sort); }
# The uninstall of an installation into ROOT, with ROOT given as DESTDIR as
# well: the script refuses a DESTDIR other than the recorded one, so nothing
# outside ROOT can be taken off.
uninstall_from() {
  local record=$build/install_created_dirs_$component.txt
  [ "$(head -n 1 "$record" 2>/dev/null)" = "# DESTDIR=$1" ] || {
    echo "the record $record does not name DESTDIR $1: not uninstalling" >&2
    return 1
  }
  DESTDIR=$1 bash "$uninstall" "$build" "$component"
}
install_into() { DESTDIR=$1 cmake --install "$build" --component "$component" >"$scratch/install.log" 2>&1; }
same_tree() { diff -u "$1" "$2" >&2; }

manifest_sum=none
[ -f "$build/install_manifest.txt" ] && manifest_sum=$(sha256sum <"$build/install_manifest.txt")

# A machine in miniature: system folders that exist before, with files of
# other programs, and a neighbour under /opt/apps.
fresh_root() {
  local root=$scratch/$1
  mkdir -p "$root/usr/bin" "$root/usr/share/applications" "$root/usr/share/doc" "$root/opt/apps/other"
  echo other >"$root/usr/bin/other-program"
  echo other >"$root/opt/apps/other/file"
  echo "$root"
}

# Installed twice (the second time over the first), then taken off.
root=$(fresh_root twice)
tree "$root" >"$scratch/before"
check "first installation" install_into "$root"
check "second installation over the first" install_into "$root"
for path in "$prefix/files/bin/morvik-service" "$prefix/files/bin/morvik-gui" "$prefix/files/config/common.ini" \
  /usr/share/dbus-1/system.d/com.velta.morvik.dbus.conf /usr/share/applications/com.velta.morvik.desktop; do
  check "installed $path" test -f "$root$path"
done
check "installed the link /usr/bin/morvik-gui" test -L "$root/usr/bin/morvik-gui"
check "uninstall" uninstall_from "$root"
tree "$root" >"$scratch/after"
check "the tree is as before the installations" same_tree "$scratch/before" "$scratch/after"
check "the manifest and the record are gone" test ! -e "$build/install_manifest_$component.txt" -a \
  ! -e "$build/install_created_dirs_$component.txt"

# A file written into a created folder after the installation (the desktop
# program's log beside itself) keeps that folder and its parents.
root=$(fresh_root written)
tree "$root" >"$scratch/before"
check "installation" install_into "$root"
mkdir -p "$root$prefix/files/bin/log/20261213"
echo line >"$root$prefix/files/bin/log/20261213/log.txt"
check "uninstall" uninstall_from "$root"
tree "$root" >"$scratch/after"
{
  cat "$scratch/before"
  for path in /opt/apps/com.velta.morvik /opt/apps/com.velta.morvik/files /opt/apps/com.velta.morvik/files/bin \
    /opt/apps/com.velta.morvik/files/bin/log /opt/apps/com.velta.morvik/files/bin/log/20261213 \
    /opt/apps/com.velta.morvik/files/bin/log/20261213/log.txt; do
    echo ".$path"
  done
} | LC_ALL=C sort >"$scratch/expected"
check "only the written file and its folders are left" same_tree "$scratch/expected" "$scratch/after"

# Nothing installed: the uninstall says so and fails.
check "uninstall without an installation fails" eval '! DESTDIR=$root bash "$uninstall" "$build" "$component" 2>/dev/null'

# A DESTDIR other than the one the installation went to is refused, and
# nothing is taken off.
root=$(fresh_root elsewhere)
check "installation" install_into "$root"
tree "$root" >"$scratch/installed"
check "uninstall with another DESTDIR fails" eval '! DESTDIR=$scratch/twice bash "$uninstall" "$build" "$component" 2>/dev/null'
tree "$root" >"$scratch/after"
check "the refused uninstall took nothing off" same_tree "$scratch/installed" "$scratch/after"
check "uninstall" uninstall_from "$root"

# A manifest without the record (as CPack leaves one) is refused.
root=$(fresh_root unrecorded)
check "installation" install_into "$root"
rm -f "$build/install_created_dirs_$component.txt"
tree "$root" >"$scratch/installed"
check "uninstall without the record fails" eval '! DESTDIR=$root bash "$uninstall" "$build" "$component" 2>/dev/null'
tree "$root" >"$scratch/after"
check "the refused uninstall took nothing off" same_tree "$scratch/installed" "$scratch/after"
rm -f "$build/install_manifest_$component.txt"

after_sum=none
[ -f "$build/install_manifest.txt" ] && after_sum=$(sha256sum <"$build/install_manifest.txt")
check "the build's install_manifest.txt is untouched" test "$manifest_sum" = "$after_sum"

[ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
