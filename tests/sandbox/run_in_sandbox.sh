#!/usr/bin/env bash
# Runs a command in a sandbox: private mount, network and process
# namespaces, where the maker's and the browser vendor's host names lead to
# a local HTTPS service whose certificate comes from a test CA that only the
# sandbox trusts. /etc, /opt, /usr and /var are writable overlays and /run
# and /tmp are private, so whatever the command changes goes with the
# sandbox and nothing outside changes.
#
#   run_in_sandbox.sh [--root DIR] [--demo [--prepare] [--as-root]] COMMAND [ARGUMENT...]
#
# The command sees QV_SANDBOX_STATE (scratch directory), QV_SERVICE_LOG (the
# service's record of requests), QV_TEST_CA (the test CA certificate) and
# QV_PORT_UNTRUSTED / QV_PORT_WRONG_NAME (listeners with bad certificates) and
# QV_DEMO_FILES (a directory the service serves under /demo/), QV_SERVICE_ROUTES
# (the service's routes file, see https_service.py) and TMPDIR (a private one).
#
# --demo runs COMMAND in an ordinary user's session: the demo distribution
# (demo/make_distribution.sh) on the service; Debian's real pkexec and
# polkitd (the layer that scripts/bootstrap.sh prepares) on a private system
# bus, allowing the user by the rules file QV_POLKIT_RULES; a syslog socket
# whose record (QV_SYSLOG) holds pkexec's own account of what ran as root;
# and an ordinary user, QV_USER, with a home of its own and a downloads
# directory, who runs COMMAND with no controlling terminal, as a program
# started from the desktop's menu. The user's screenshots land in
# QV_ARTIFACTS_DIR as ever.
# --prepare runs COMMAND as root first, with QV_SANDBOX_PHASE=prepare and its
# output in $QV_SANDBOX_STATE/prepare.log, before polkitd starts: the set-up
# that a test needs root for (installing what the machine had before, the
# polkit rules). Its failure ends the sandbox.
# --as-root (with --demo) runs the session's COMMAND as root instead, in a
# home of the sandbox's own, as a wizard started with sudo.
# --root DIR (with --demo) runs the user's session on another system: DIR,
# a Debian tree with pkexec and polkitd, whose overlay is the system that
# the user's and the session's commands run in (chrooted), with the
# sandbox's /dev, /proc, /run, /home and /tmp and the project's tree at its
# own path. The service, the syslog socket and the certificates stay
# outside, on the same network. Its polkit decides the form of the rules
# file: JavaScript rules where the tree has /etc/polkit-1/rules.d, a .pkla
# file (polkit 0.105) otherwise.
#
# The steps lie in sourced files: sandbox_mounts.sh (namespaces and mounts),
# sandbox_service.sh (certificates and the HTTPS service) and
# sandbox_session.sh (the user's session with polkit).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/error_trap.sh
. "$project/scripts/error_trap.sh"
# shellcheck source=../../scripts/shell_helpers.sh
. "$project/scripts/shell_helpers.sh"
# shellcheck source=sandbox_mounts.sh
. "$here/sandbox_mounts.sh"
# shellcheck source=sandbox_service.sh
. "$here/sandbox_service.sh"
# shellcheck source=sandbox_session.sh
. "$here/sandbox_session.sh"

system_root='' demo=0 prepare=0 as_root=0
if [ "${1:-}" = --root ]; then
  system_root=$(cd "${2:?--root needs a directory}" && pwd)
  shift 2
fi
if [ "${1:-}" = --demo ]; then
  demo=1
  shift
  if [ "${1:-}" = --prepare ]; then
    prepare=1
    shift
  fi
  if [ "${1:-}" = --as-root ]; then
    as_root=1
    shift
  fi
fi
if [ -n "$system_root" ] && [ "$demo" = 0 ]; then
  echo "run_in_sandbox.sh: --root goes with --demo" >&2
  exit 2
fi

[ "${QV_IN_SANDBOX:-}" = 1 ] || enter_namespaces "$@"

# The build's host names (tests/CMakeLists.txt and scripts/common.sh pass
# them on): the maker's servers and the browser vendor's.
hosts=("${QV_HOST_SITE:?the host names of the build (QV_HOST_SITE and the others) are not set}" "$QV_HOST_SUPPORT"
  "$QV_HOST_UPDATE" "$QV_HOST_YANDEX")

service_pid=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  trap - ERR
  set +e
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
}
trap cleanup EXIT

mount_private_dirs
ip link set lo up
mount_system_overlays
start_service

if [ "$demo" = 0 ]; then
  status=0
  "$@" || status=$?
  exit "$status"
fi

set_up_session
[ "$prepare" = 0 ] || run_prepare_phase "$@"
start_polkit
status=0
run_as_user "$@" || status=$?
copy_artifacts
# A failed run shows what pkexec and polkitd recorded of it, which goes
# with the sandbox otherwise.
if [ "$status" != 0 ]; then
  echo "run_in_sandbox.sh: the sandbox's system log (pkexec, polkitd):" >&2
  tail -n 40 "$QV_SYSLOG" "$state/polkitd.log" >&2 || true
fi
exit "$status"
