#!/usr/bin/env bash
# The Debian package end to end, as root:
#  0. checks that every program the package build and this check run comes
#     from a package that packaging/debian-packages.txt names, or from an
#     Essential one;
#  1. builds it with CPack from the build folder, records its file list and
#     runs lintian on it: any error or warning without an override fails;
#  2. in a private mount and PID namespace, starts the machine's own system bus
#     (/usr/share/dbus-1/system.conf: policies from system.d, the standard
#     activation folders, the setuid launch helper) on a private
#     /run/dbus/system_bus_socket, so nothing outside sees it;
#  3. installs the package with apt-get while that bus runs, and checks that
#     the bus accepts the policy and activation file, that polkit lists both
#     actions, that the bus starts the installed service on the first call
#     and that the service answers; then stops it, starts the installed
#     program by hand and calls it again, also with the gdbus call README.md
#     shows; runs morvik-gui --version through its link on the PATH;
#  4. purges the package with the service still running and checks that the
#     service was stopped, that the bus and polkit forgot the package, and
#     that nothing the package installed is left.
#   MORVIK_PACKAGE_BUILD_DIR  build folder of the package (default: build-package
#                       in the source tree), configured with tests and demo off
#                       as a package build is; the package and the logs go to
#                       <build>/package
#   MORVIK_PACKAGE_DEB  check this package file instead of building one
set -euo pipefail

package=com.velta.morvik
prefix=/opt/apps/$package
service_bin=$prefix/files/bin/morvik-service
gui_bin=$prefix/files/bin/morvik-gui
# morvik-gui on the PATH: a link to the program in its folder.
gui_link=/usr/bin/morvik-gui
# The desktop program's single-instance lock is each user's own, in their
# runtime folder: the package ships no machine-wide lock file.
old_lock_file=$prefix/files/bin/lockfile.txt
bus_name=com.velta.morvik.dbus
polkit_file=/usr/share/polkit-1/actions/com.velta.morvik.policy
# The test rig keeps the project's polkit actions in place for test runs; its
# fixture script takes this lock whenever it changes them.
rig_state=/run/morvik-test-rig

say() { echo "package-ci: $*"; }
fail() {
  echo "package-ci: FAILED: $*" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds or time is up.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# ---------------------------------------------------------------------------
# Inside the namespaces: the system bus, the installation, the calls, the purge.

bus() { gdbus call --system --timeout 60 "$@"; }
bus_driver() {
  bus --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "org.freedesktop.DBus.$1" "${@:2}"
}
activatable() { grep -q "'$bus_name'" <<<"$(bus_driver ListActivatableNames)"; }
not_activatable() {
  local names
  names=$(bus_driver ListActivatableNames) && ! grep -q "'$bus_name'" <<<"$names"
}
has_owner() { [ "$(bus_driver NameHasOwner "$bus_name")" = "(true,)" ]; }
no_owner() { [ "$(bus_driver NameHasOwner "$bus_name")" = "(false,)" ]; }
owner_pid() { sed -n 's/^(uint32 \([0-9]*\),)$/\1/p' <<<"$(bus_driver GetConnectionUnixProcessID "$bus_name")"; }
call_service() { bus --dest "$bus_name" --object-path / --method "$bus_name.$1"; }
gone() { [ ! -e "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }
# No process left in this PID namespace but this script (its process 1).
only_me() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "${proc#/proc/}" = 1 ] || gone "${proc#/proc/}" || return 1
  done
}
knows_action() { LC_ALL=C pkaction --action-id "$1" >/dev/null 2>&1; }
# polkitd answers, and it knows no such action.
forgot_action() {
  local said
  said=$(LC_ALL=C pkaction --action-id "$1" 2>&1) && return 1
  grep -qxF "No action with action id $1" <<<"$said"
}

# The policy's English description and allow_active default of an action.
policy_value() {
  awk -v id="$2" -v tag="$3" '
    index($0, "<action id=\"" id "\"") { inside = 1 }
    inside && index($0, "</action>") { inside = 0 }
    inside && index($0, "<" tag ">") && !index($0, "xml:lang") {
      sub(".*<" tag ">", ""); sub("</" tag ">.*", ""); print; exit
    }' "$1"
}

# getDiskinout answers a fixed 68-byte record: status 100, then "/dev/sdc".
check_diskinout() {
  local expected="0x64 0x00 0x00 0x00 0x2f 0x64 0x65 0x76 0x2f 0x73 0x64 0x63"
  local i
  for ((i = 12; i < 68; i++)); do expected+=" 0x00"; done
  local got
  got=$(grep -o '0x[0-9a-f][0-9a-f]' <<<"$1" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$expected" ] || fail "getDiskinout answered $1"
}

# The machine's whole disks as getDisklist words them.
disks_now() {
  lsblk -d -n -o NAME,TYPE | awk '$2 == "disk" { printf "%s'\''/dev/%s'\''", sep, $1; sep = ", " }'
}

check_disklist() {
  local before=$1 answer=$2 after
  after=$(disks_now)
  [ -n "$before" ] || fail "this machine shows no disk to list"
  # A test elsewhere on the machine may add or remove a disk meanwhile.
  [ "$answer" = "([$before],)" ] || [ "$answer" = "([$after],)" ] ||
    fail "getDisklist answered $answer, lsblk shows [$before]"
}

# Calls the service as root and as an unprivileged user; $1 says who runs it.
check_calls() {
  local answer disks
  answer=$(call_service getDiskinout 2>&1) || fail "getDiskinout ($1): $answer"
  check_diskinout "$answer"
  disks=$(disks_now)
  answer=$(call_service getDisklist 2>&1) || fail "getDisklist ($1): $answer"
  check_disklist "$disks" "$answer"
  say "$1: getDiskinout and getDisklist answered as root: $answer"
  # The bus policy lets any user call the service.
  answer=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
    gdbus call --system --timeout 60 --dest "$bus_name" --object-path / --method "$bus_name.getDiskinout" 2>&1) ||
    fail "getDiskinout as user 65534 ($1): $answer"
  check_diskinout "$answer"
}

system_bus_checks() {
  local work=$1 deb=$2 list=$3 kept_policy=$4
  local upstream_version
  upstream_version=$(dpkg-deb -f "$deb" Version)
  upstream_version=${upstream_version%-*}
  unset DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
  [ -d /run/dbus ] || fail "no /run/dbus on this machine: is the dbus package installed?"
  mount -t tmpfs -o mode=0755 morvik-package-ci /run/dbus
  dbus-daemon --system --nofork --nopidfile --nosyslog >"$work/system-bus.log" 2>&1 &
  local bus_pid=$!
  wait_for 15 test -S /run/dbus/system_bus_socket || fail "the system bus did not start: $(cat "$work/system-bus.log")"
  wait_for 15 bus_driver GetId >/dev/null || fail "the system bus does not answer"

  not_activatable || fail "the bus knows $bus_name before the installation"
  if [ "$kept_policy" = no ]; then
    forgot_action "$package" || fail "polkit knows $package before the installation"
  fi

  # The installation, with a system bus running as on a desktop machine.
  local t=$SECONDS
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/apt-install.log" 2>&1 ||
    { tail -n 40 "$work/apt-install.log"; fail "apt-get install"; }
  say "installed in $((SECONDS - t)) s"
  local path missing=0
  while read -r path; do
    case $path in */) continue ;; esac
    [ -e "$path" ] || { echo "not installed: $path" >&2; missing=1; }
  done <"$list"
  [ "$missing" -eq 0 ] || fail "files of the package are missing after the installation"
  [ ! -e "$old_lock_file" ] || fail "$old_lock_file exists after the installation: the lock is per user"
  [ -x "$service_bin" ] || fail "$service_bin is not executable"
  [ -L "$gui_link" ] && [ "$(readlink "$gui_link")" = "$gui_bin" ] ||
    fail "$gui_link is not a link to $gui_bin: $(ls -l "$gui_link" 2>&1)"
  [ "$(command -v morvik-gui)" = "$gui_link" ] || fail "morvik-gui on the PATH is '$(command -v morvik-gui)', not $gui_link"
  # Answered before the program looks for a display.
  local version
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM morvik-gui --version 2>&1) ||
    fail "morvik-gui --version through $gui_link: $version"
  [ "$version" = "morvik-gui $upstream_version" ] || fail "morvik-gui --version says '$version', the package is $upstream_version"
  say "$gui_link -> $gui_bin: $version"
  # What the desktop program writes when root runs it: its log, beside it.
  mkdir -p "$prefix/files/bin/log/$(date +%Y%m%d)"
  echo " 00:00:00.000 [info]: package check ---" >>"$prefix/files/bin/log/$(date +%Y%m%d)/log.txt"

  # The bus took the policy and the activation file.
  wait_for 10 activatable || fail "the bus does not list $bus_name as activatable"
  if grep -E "com\.velta\.morvik\.dbus\.(conf|service)" "$work/system-bus.log"; then
    fail "the system bus complained about the package's files"
  fi
  say "system bus: policy and activation file accepted, $bus_name activatable"

  # polkit lists both actions as the installed policy defines them.
  local action description active out
  for action in "$package" "$package.read"; do
    wait_for 10 knows_action "$action" || fail "pkaction does not list $action"
    out=$(LC_ALL=C pkaction --verbose --action-id "$action")
    description=$(policy_value "$polkit_file" "$action" description)
    active=$(policy_value "$polkit_file" "$action" allow_active)
    [ -n "$description" ] && [ -n "$active" ] || fail "no description or allow_active for $action in $polkit_file"
    [ "$(sed -n 1p <<<"$out")" = "$action:" ] &&
      [ "$(sed -n 's/^ *description: *//p' <<<"$out")" = "$description" ] &&
      [ "$(sed -n 's/^ *implicit active: *//p' <<<"$out")" = "$active" ] ||
      fail "pkaction --action-id $action says: $out"
    say "pkaction --action-id $action: \"$description\", implicit active $active"
  done

  # The first call starts the service through the bus's activation.
  no_owner || fail "$bus_name has an owner before the first call"
  check_calls "started by the bus"
  local pid
  pid=$(owner_pid)
  [ -n "$pid" ] || fail "no process owns $bus_name"
  [ "$(readlink "/proc/$pid/exe")" = "$service_bin" ] ||
    fail "$bus_name is owned by $(readlink "/proc/$pid/exe"), not $service_bin"
  [ "$(awk '/^Uid:/ { print $2 }' "/proc/$pid/status")" = 0 ] || fail "the started service does not run as root"
  # Nobody else may take the service's name.
  out=$(setpriv --reuid=65534 --regid=65534 --clear-groups gdbus call --system --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.RequestName "$bus_name" 0 2>&1) &&
    fail "user 65534 could ask for $bus_name: $out"
  grep -q AccessDenied <<<"$out" || fail "RequestName by user 65534: $out"
  kill -TERM "$pid"
  wait_for 10 no_owner || fail "the started service keeps its name after SIGTERM"
  wait_for 10 gone "$pid" || fail "the started service does not end on SIGTERM"

  # The installed program started by hand.
  "$service_bin" >"$work/service.log" 2>&1 &
  local service_pid=$!
  wait_for 15 has_owner || fail "$service_bin started by hand does not take $bus_name: $(cat "$work/service.log")"
  [ "$(owner_pid)" = "$service_pid" ] || fail "$bus_name is not owned by the program started by hand"
  check_calls "started by hand"
  # The call README.md offers users, as it is written there.
  local disks
  disks=$(disks_now)
  out=$(bash "$work/readme-call" 2>&1) || fail "README.md's call ($(cat "$work/readme-call")): $out"
  check_disklist "$disks" "$out"
  say "README.md's gdbus call answered $out"

  # The purge, with the service running: the package stops it.
  t=$SECONDS
  DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package" >"$work/apt-purge.log" 2>&1 ||
    { tail -n 40 "$work/apt-purge.log"; fail "apt-get purge"; }
  say "purged in $((SECONDS - t)) s"
  gone "$service_pid" || fail "the running service survived the purge"
  wait_for 10 no_owner || fail "$bus_name still has an owner after the purge"
  wait_for 10 not_activatable || fail "the bus still lists $bus_name as activatable after the purge"
  for action in "$package" "$package.read"; do
    wait_for 10 forgot_action "$action" || fail "pkaction still lists $action after the purge"
  done
  if [ -e "$gui_link" ] || [ -L "$gui_link" ]; then fail "$gui_link is left after the purge"; fi
  say "after the purge: service stopped, bus and polkit forgot the package, $gui_link gone"

  # Everything else here was started by the bus (polkitd, and whatever apt's
  # hooks asked for): as the first process of this PID namespace, stop all.
  kill -TERM "$bus_pid"
  wait "$bus_pid" 2>/dev/null || true
  kill -TERM -1 2>/dev/null || true
  if ! wait_for 10 only_me; then
    say "processes left after SIGTERM, killed: $(ps -o pid=,args= --ppid 1 | tr '\n' ';')"
    kill -KILL -1 2>/dev/null || true
  fi
}

if [ "${1:-}" = --system-bus-checks ]; then
  shift
  system_bus_checks "$@"
  exit 0
fi

# ---------------------------------------------------------------------------
# Outside: the package, its file list, and what is left after the purge.

root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVIK_PACKAGE_BUILD_DIR:-$root/build-package}
mkdir -p "$build"
build=$(cd "$build" && pwd)
out=$build/package
script=$(readlink -f "$0")
start=$SECONDS

[ "$(id -u)" -eq 0 ] || fail "run as root: the package is installed on this machine and purged again"

# 0. The programs the package build and this check run. Each must come from
# a package that packaging/debian-packages.txt names (tools/deps.sh installs
# them), or from an Essential package (dpkg, gzip, tar, util-linux...): every
# Debian system has those, and Debian's policy forbids naming them as a need.
# A package that a listed one merely pulls in does not count: the list names
# what the build uses, so it keeps working when the dependencies of others
# change. CPack writes the package's archive itself with root as the owner of
# its files, so no fakeroot is needed.
build_programs=(cmake make g++ strip objdump file dpkg-shlibdeps gzip lintian dpkg-deb)
check_programs=(apt-get dpkg-query unshare setpriv flock gdbus dbus-daemon dbus-send pkaction lsblk awk tar)
listed_packages=$(grep -v '^[[:space:]]*#' "$root/packaging/debian-packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')

# The package that owns PATH as dpkg knows it: also through a link
# (alternatives) and under /bin where /bin is a link to /usr/bin.
owning_package() {
  local path candidate owner
  for path in "$1" "$(readlink -f "$1")"; do
    for candidate in "$path" "${path/#\/usr\/bin\//\/bin\/}" "${path/#\/usr\/sbin\//\/sbin\/}"; do
      owner=$(dpkg-query -S "$candidate" 2>/dev/null | grep -v '^diversion by' | sed -n '1s/: .*//p')
      if [ -n "$owner" ]; then
        # "pkg", "pkg:arch" or "pkg1, pkg2": the first one.
        owner=${owner%%,*}
        echo "${owner%%:*}"
        return 0
      fi
    done
  done
  return 1
}

unlisted=0
for program in "${build_programs[@]}" "${check_programs[@]}"; do
  path=$(command -v "$program") || { echo "missing: $program (run tools/deps.sh)" >&2; unlisted=1; continue; }
  owner=$(owning_package "$path") || { echo "no package owns $path ($program)" >&2; unlisted=1; continue; }
  if grep -qxF "$owner" <<<"$listed_packages"; then
    continue
  fi
  [ "$(dpkg-query -W -f='${Essential}' "$owner" 2>/dev/null)" = yes ] ||
    { echo "$program ($path) comes from $owner, which packaging/debian-packages.txt does not name and which is not Essential" >&2; unlisted=1; }
done
[ "$unlisted" -eq 0 ] || fail "programs of the package build without a package in packaging/debian-packages.txt"
say "${#build_programs[@]} programs of the package build and ${#check_programs[@]} of this check come from listed or Essential packages"
state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
case $state in
'' | un*) ;;
*) fail "$package is on this machine (dpkg state '$state'); this check installs and purges it: remove it first" ;;
esac

# 1. The package.
mkdir -p "$out"
if [ -n "${MORVIK_PACKAGE_DEB:-}" ]; then
  deb=$(readlink -f "$MORVIK_PACKAGE_DEB")
  [ -f "$deb" ] || fail "no package $MORVIK_PACKAGE_DEB"
else
  # The package's own build: nothing of the tests or the demo, so its
  # configure needs none of their dependencies.
  MORVIK_BUILD_DIR=$build "$root/tools/build.sh" -DMORVIK_BUILD_TESTS=OFF -DMORVIK_BUILD_DEMO=OFF >"$out/build.log" 2>&1 ||
    { tail -n 40 "$out/build.log"; fail "the package build"; }
  rm -f "$out"/*.deb
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { tail -n 40 "$out/cpack.log"; fail "cpack"; }
  shopt -s nullglob
  debs=("$out"/"$package"_*.deb)
  [ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages named ${package}_*.deb in $out"
  deb=${debs[0]}
fi
built=$SECONDS
list=$out/$package.files
# lintian: every error or warning fails unless the package overrides it
# (/usr/share/lintian/overrides/<package>, with the reason).
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 ||
  { cat "$out/lintian.log"; fail "lintian found errors or warnings in $(basename "$deb") (log in $out/lintian.log)"; }
say "lintian $(lintian --print-version): no error or warning without an override"
dpkg-deb --fsys-tarfile "$deb" | tar -tf - | sed -n 's|^\./\(.\)|/\1|p' >"$list"
say "built $(basename "$deb"): $(stat -c %s "$deb") bytes, $(grep -vc '/$' "$list") files; list in $list"
say "Depends: $(dpkg-deb -f "$deb" Depends)"

for path in "$service_bin" "$gui_bin" "$gui_link" "$prefix/files/config/firmware-keys/" /usr/share/doc/$package/copyright \
  /usr/share/doc/$package/changelog.Debian.gz /usr/share/lintian/overrides/$package \
  /usr/share/man/man1/morvik-gui.1.gz \
  /usr/share/dbus-1/system.d/com.velta.morvik.dbus.conf \
  /usr/share/dbus-1/system-services/com.velta.morvik.dbus.service \
  /lib/systemd/system/morvik-service.service "$polkit_file" \
  /usr/share/applications/com.velta.morvik.desktop /usr/share/icons/hicolor/256x256/apps/com.velta.morvik.png; do
  grep -qxF "$path" "$list" || fail "the package lacks $path"
done
if grep -qxF "$old_lock_file" "$list"; then
  fail "the package ships $old_lock_file; the single-instance lock is per user, in the runtime folder"
fi
for script_name in postinst prerm postrm; do
  dpkg-deb -I "$deb" "$script_name" >/dev/null || fail "the package lacks its $script_name script"
done

# 2. Hold off the test rig's fixture while the package owns the polkit file.
mkdir -p "$rig_state"
exec 9>"$rig_state/lock"
flock 9

work=$out/ci
rm -rf "$work"
mkdir -p "$work"
# The gdbus call README.md shows (lines joined where they end in a backslash).
sed -n '/^    gdbus call --system --dest /,/--method/p' "$root/README.md" | sed 's/^ *//; s/ *\\$//' | tr '\n' ' ' |
  sed 's/ *$/\n/' >"$work/readme-call"
grep -qx 'gdbus call --system --dest com.velta.morvik.dbus --object-path [^ ]* --method [^ ]*\.getDisklist' "$work/readme-call" ||
  fail "README.md shows no gdbus call of getDisklist: '$(cat "$work/readme-call")'"
# Nothing of the package may be on the machine before: a copy installed with
# cmake --install would be replaced and then purged. The test rig's copy of the
# polkit actions is kept and put back afterwards.
kept_policy=no
: >"$work/dirs-before"
while read -r path; do
  case $path in
  */) [ -d "$path" ] && echo "$path" >>"$work/dirs-before" ;;
  "$polkit_file")
    if [ -e "$path" ]; then
      cp -p "$path" "$work/polkit-kept"
      kept_policy=yes
    fi
    ;;
  *) if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is on this machine before the installation (cmake --install?)"; fi ;;
  esac
done <"$list"
[ "$kept_policy" = no ] || say "the test rig's copy of $polkit_file is kept and put back afterwards"

cleanup() {
  local status=$?
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  case $state in
  '' | un*) ;;
  *)
    echo "package-ci: purging $package after a failure" >&2
    DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package" >"$work/apt-purge-cleanup.log" 2>&1 || true
    ;;
  esac
  if [ -e "$work/polkit-kept" ] && [ ! -e "$polkit_file" ]; then
    cp -p "$work/polkit-kept" "$polkit_file"
  fi
  exit "$status"
}
trap cleanup EXIT

# 3. and 4. in namespaces of their own: every process started there ends with
# them, and the machine's /run/dbus stays untouched.
unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
  bash "$script" --system-bus-checks "$work" "$deb" "$list" "$kept_policy" ||
  fail "the checks on the system bus failed (logs in $work)"

# 5. Nothing of the package is left.
state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
case $state in
'' | un*) ;;
*) fail "dpkg still knows $package after the purge (state '$state')" ;;
esac
left=0
while read -r path; do
  case $path in
  */) [ -d "$path" ] && ! grep -qxF "$path" "$work/dirs-before" && { echo "left: $path" >&2; left=1; } ;;
  *) if [ -e "$path" ] || [ -L "$path" ]; then echo "left: $path" >&2; left=1; fi ;;
  esac
done <"$list"
for path in "$prefix" "$old_lock_file"; do
  if [ -e "$path" ]; then echo "left: $path" >&2; left=1; fi
done
for proc in /proc/[0-9]*; do
  case $(readlink "$proc/exe" 2>/dev/null) in
  "$service_bin" | "$service_bin (deleted)") echo "left running: ${proc#/proc/}" >&2; left=1 ;;
  esac
done
[ "$left" -eq 0 ] || fail "the purge left parts of the package behind"
say "after the purge nothing of the package is left ($(wc -l <"$list") paths checked, $prefix gone)"

if [ "$kept_policy" = yes ]; then
  cp -p "$work/polkit-kept" "$polkit_file"
fi
say "done: package built in $((built - start)) s, installed, used and purged in $((SECONDS - built)) s, $((SECONDS - start)) s in all"
