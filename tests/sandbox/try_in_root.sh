#!/usr/bin/env bash
# The wizard's .deb (QV_PACKAGE) on a fresh Debian system of SUITE, as a
# user gets it there:
#
#   try_in_root.sh SUITE
#
# 1. apt installs the .deb, with what it depends on and recommends, into an
#    overlay of the cached bare root (scripts/bootstrap.sh --root SUITE),
#    with the machine's network and the roots' shared archive cache. What
#    apt added is recorded.
# 2. Before any test tool is added, an ordinary user starts the wizard there
#    from its desktop entry, on the private display, with no controlling
#    terminal; its window is found and pictured from outside the root, then
#    closed as a window manager closes it.
# 3. The driver's tools are added with apt, and whole runs of the installed
#    wizard (tests/e2e/installed_wizard.py, the cases of whole_runs.json marked
#    for the roots) run on
#    that system, each in a sandbox of its own (run_in_sandbox.sh --root).
#
# Records and pictures go to $QV_ARTIFACTS_DIR/root-SUITE, with the time
# each step took. The cached root never changes: the system is an overlay of
# it in a private mount namespace, whose layers lie on a tmpfs that goes
# with the namespace.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/error_trap.sh
. "$project/scripts/error_trap.sh"
# shellcheck source=../../scripts/shell_helpers.sh
. "$project/scripts/shell_helpers.sh"
# What the driver and the sandboxed user's session need in the system,
# besides the wizard and what it brought (pkexec and polkitd among them).
TOOLS=(python3 python3-gi python3-dbus python3-pyatspi python3-xlib at-spi2-core dbus xdotool imagemagick curl)
SYSTEM_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

fail() {
  echo "try_in_root.sh: $*" >&2
  exit 1
}

# The cases of the driver that run on each system are those of the whole
# runs' table marked "roots": a .pkla file (polkit 0.105) cannot refuse one
# command and allow another, so the refusal is of every command; the
# redirect to plain HTTP meets each system's libcurl; the dismissed prompts
# show each system's polkit asking for each of the wizard's own actions with
# its message.
mapfile -t CASES < <(python3 -c 'import json, sys
print("\n".join(run["installed"] for run in json.load(open(sys.argv[1]))["runs"] if run.get("roots")))' \
  "$project/tests/e2e/whole_runs.json")
[ ${#CASES[@]} -gt 0 ] || fail "no case of tests/e2e/whole_runs.json is marked for the roots"

# running PID: whether PID runs (and is not a zombie waiting for this shell).
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# first_start SYSTEM ARTIFACTS: step 2, in private mount, network and
# process namespaces, on an overlay of SYSTEM that goes with them.
first_start() {
  local system=$1 artifacts=$2 top
  top=$(dirname "$system")/first-start
  local root=$top/system
  qv_overlay_in_memory "$root" "$system" "$top"
  ip link set lo up
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=0755 tmpfs "$root/run"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mkdir -m 1777 "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

  local user=anna uid home=/home/anna
  chroot "$root" useradd --create-home --shell /bin/bash --comment "Anna Petrova" "$user"
  uid=$(chroot "$root" id -u "$user")
  install -d -o "$uid" -g "$uid" -m 0700 "$root/run/user/$uid"

  # The command of the wizard's desktop entry, which the package names; it
  # takes no files, so its field codes go.
  local entry exec_line command=() words word
  entry=$(chroot "$root" dpkg-query -L quenvar-master | grep -E '^/usr/share/applications/[^/]+\.desktop$' | head -n 1)
  [ -n "$entry" ] || fail "the package has no desktop entry"
  exec_line=$(sed -n 's/^Exec=//p' "$root$entry" | head -n 1)
  [[ $exec_line != *[\"\'\\]* ]] || fail "the desktop entry's command is quoted, which this reading does not take: $exec_line"
  read -ra words <<<"$exec_line"
  for word in "${words[@]}"; do
    [[ $word == %? ]] || command+=("$word")
  done
  [ ${#command[@]} -gt 0 ] || fail "the desktop entry $entry has no command"

  # As the menu starts it: the user's identity, home and runtime directory,
  # no controlling terminal, nothing on its input.
  local log=$artifacts/first-start.log pid
  setsid chroot "$root" setpriv --reuid="$uid" --regid="$uid" --init-groups \
    env -i -C "$home" HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash PATH="$SYSTEM_PATH" \
    LANG=C.UTF-8 DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="/run/user/$uid" "${command[@]}" </dev/null >"$log" 2>&1 &
  pid=$!

  # The window, seen from outside: the title and the process that owns it,
  # both (xdotool takes either by default).
  local window='' tries
  for tries in $(seq 300); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quenvar Master$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    running "$pid" || break
    sleep 0.2
  done
  [ -n "$window" ] || { cat "$log" >&2; fail "no window \"Quenvar Master\" of the wizard (${command[*]}) after $tries looks"; }
  # Mapped is not yet painted: the picture is taken again until the window
  # shows more than its background.
  local shot=$artifacts/first-start.png colours=0
  for _ in $(seq 100); do
    import -window "$window" "$shot"
    colours=$(identify -format %k "$shot")
    [ "$colours" -gt 64 ] && break
    sleep 0.2
  done
  [ "$colours" -gt 64 ] || fail "the window shows only $colours colours: $shot"

  /usr/bin/python3 - "$window" <<'PY'
import sys
from Xlib import X, display, protocol
screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1]))
window.send_event(protocol.event.ClientMessage(
    window=window, client_type=screen.intern_atom("WM_PROTOCOLS"),
    data=(32, [screen.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])), event_mask=X.NoEventMask)
screen.flush()
PY
  for _ in $(seq 300); do
    running "$pid" || break
    sleep 0.2
  done
  running "$pid" && { kill "$pid"; fail "the wizard did not end when its window was closed"; }
  local status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || { cat "$log" >&2; fail "the wizard ended with status $status"; }
  ! grep -qi assert "$log" || { cat "$log" >&2; fail "an assertion in the wizard's diagnostics"; }
  echo "the wizard started from its menu entry as $user and showed its window ($colours colours): $shot"
}

if [ "${1:-}" = --first-start ]; then
  shift
  first_start "$@"
  exit
fi

suite=${1:?usage: try_in_root.sh SUITE}
package=${QV_PACKAGE:?QV_PACKAGE names the .deb to try}
[ -f "$package" ] || fail "no package $package"
if [ -z "${DISPLAY:-}" ] || [ "$DISPLAY" != "${QV_PRIVATE_DISPLAY:-}" ]; then
  fail "runs only on a private display (tests/harness/launch.sh, as ctest starts it)"
fi
artifacts=${QV_ARTIFACTS_DIR:?QV_ARTIFACTS_DIR names where the records go}/root-$suite

if [ "${QV_TRY_IN_NAMESPACE:-}" != 1 ]; then
  root=$("$project/scripts/bootstrap.sh" --root "$suite") || exit 1
  # A mount namespace of its own, with the machine's network for apt.
  exec unshare --mount --propagation private env QV_TRY_IN_NAMESPACE=1 QV_TRY_ROOT="$root" "$0" "$@"
fi
root=$QV_TRY_ROOT

rm -rf "$artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qvroot-$suite.XXXXXX")
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  trap - ERR
  umount -R -l "$scratch" 2>/dev/null || true
  rmdir "$scratch" 2>/dev/null || true
}
trap cleanup EXIT
system=$scratch/system
qv_overlay_in_memory "$system" "$root" "$scratch"
# apt works on an overlay of the roots' shared archive cache, whose lock is
# then this run's own: the releases are tried side by side.
debs=$("$project/scripts/bootstrap.sh" --archive-cache)
qv_overlay "$debs" "$debs" "$scratch/debs-upper" "$scratch/debs-work"

# apt_in_system ARGUMENT...: apt-get as root in the system, entered as the
# bootstrap enters its roots (the shared archive cache, the machine's
# resolver, no service started by a maintainer script).
apt_in_system() {
  "$project/scripts/bootstrap.sh" --in-root "$system" apt-get "$@"
}

# apt_install LOG ARGUMENT...: apt-get install; where the root's package
# lists name versions that the archive no longer has, once more after
# bringing the lists up to date (in the overlay only).
apt_install() {
  local log=$1
  shift
  apt_in_system install -y "$@" >"$log" 2>&1 && return 0
  grep -q -E '^(E: Failed to fetch|E: Unable to fetch)' "$log" || { cat "$log" >&2; return 1; }
  echo "the root's package lists are out of date: apt-get update" | tee -a "$log"
  { apt_in_system update && apt_in_system install -y "$@"; } >>"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

packages() {
  dpkg-query --admindir="$system/var/lib/dpkg" -W -f='${db:Status-Abbrev} ${Package} ${Version}\n' |
    sed -n 's/^ii  *//p' | sort
}

# How long each step took, for the record: CI has room for some minutes
# of these systems.
timings=()
began=$EPOCHREALTIME started=$EPOCHREALTIME
step_done() {
  local now=$EPOCHREALTIME
  timings+=("$(awk -v a="$started" -v b="$now" -v step="$1" 'BEGIN { printf "%s %.1f s", step, b - a }')")
  started=$now
}

# 1. The .deb, as a user installs it.
name=$(basename "$package")
packages >"$scratch/before"
mkdir -p "$system/tmp/quenvar-master"
cp "$package" "$system/tmp/quenvar-master/$name"
apt_install "$artifacts/apt-install.log" "/tmp/quenvar-master/$name"
rm -rf "$system/tmp/quenvar-master"
packages >"$scratch/after"
comm -13 "$scratch/before" "$scratch/after" >"$artifacts/apt-added.txt"
added=$(wc -l <"$artifacts/apt-added.txt")
grep -q '^quenvar-master ' "$artifacts/apt-added.txt" || fail "apt did not install quenvar-master"
echo "Debian $(cat "$system/etc/debian_version"): apt added $added packages with $name (list in $artifacts/apt-added.txt)"
step_done "install"

# 2. The wizard starts with what the package brought, and nothing else.
unshare --mount --net --pid --fork --mount-proc --propagation private "$0" --first-start "$system" "$artifacts"
step_done "first start"

# 3. The tools, then the whole runs.
packages >"$scratch/before"
apt_install "$artifacts/apt-tools.log" --no-install-recommends "${TOOLS[@]}"
packages >"$scratch/after"
comm -13 "$scratch/before" "$scratch/after" >"$artifacts/apt-tools-added.txt"
echo "the test tools: $(wc -l <"$artifacts/apt-tools-added.txt") packages more"
step_done "tools"

failed=()
for case in "${CASES[@]}"; do
  echo "== $case on Debian $suite"
  # The package is in place already: the driver's prepare phase installs nothing.
  QV_PACKAGE='' QV_ARTIFACTS_DIR="$artifacts" "$project/tests/harness/launch.sh" --caller-display \
    --sandbox --root "$system" --demo --prepare --session-bus \
    "$project/tests/e2e/installed_wizard.py" test "$case" 2>&1 | tee "$artifacts/$case.log" ||
    failed+=("$case")
  step_done "$case"
done

started=$began
step_done "Debian $suite in all"
printf '%s\n' "${timings[@]}" | tee "$artifacts/timings.txt"
[ ${#failed[@]} -eq 0 ] || fail "failed on Debian $suite: ${failed[*]}"
echo "Debian $suite: the package installed, started and ran ${CASES[*]}"
