#!/usr/bin/env bash
# launch.sh [--screen GEOMETRY | --caller-display] [--desktop]
#           [--sandbox [--root DIR] [--demo [--prepare] [--as-root]]] [--session-bus] COMMAND...
# The one way into a test's environment, for ctest and the scripts alike.
# COMMAND runs on a private Xvfb of its own (GEOMETRY, 1600x1200x24 unless
# told), so that tests may run side by side, each with its own windows,
# focus and input; --caller-display keeps the caller's (the scripts' private
# display, or a person's own for the wizard they work themselves).
# --desktop adds a window manager (IceWM) whose title bars and task bar take
# their room as a desktop's do. --sandbox runs COMMAND in the sandbox with
# the local HTTPS service (tests/sandbox/run_in_sandbox.sh, whose --root,
# --demo, --prepare and --as-root follow it). --session-bus gives COMMAND a session bus of its own
# (in the sandboxed user's session, with --demo). Everything started here
# stops with the command, whose exit status is this script's. Listing a
# test program's tests needs none of this: a --gtest_list_tests run goes
# straight to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/shell_helpers.sh
. "$here/../../scripts/shell_helpers.sh"

geometry=1600x1200x24 desktop=false prefix=()
while [ $# -gt 0 ]; do
  case $1 in
    --screen) geometry=$2; shift 2 ;;
    --caller-display) geometry=''; shift ;;
    --desktop) desktop=true; shift ;;
    --sandbox) prefix=("$here/../sandbox/run_in_sandbox.sh"); shift ;;
    --root) prefix+=("$1" "$2"); shift 2 ;;
    --demo | --prepare | --as-root) prefix+=("$1"); shift ;;
    --session-bus) prefix+=(dbus-run-session --); shift ;;
    *) break ;;
  esac
done
for argument in "$@"; do
  [ "$argument" != --gtest_list_tests ] || exec "$@"
done

pids=()
home=
# shellcheck disable=SC2317 # called by the trap
stop() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  [ -z "$home" ] || rm -rf "$home"
}
trap stop EXIT
if [ -n "$geometry" ]; then
  qv_start_xvfb "$geometry" -noreset
  pids+=("$QV_XVFB_PID")
  export DISPLAY=$QV_XVFB_DISPLAY QV_PRIVATE_DISPLAY=$QV_XVFB_DISPLAY
  unset XAUTHORITY
fi
if $desktop; then
  # A home of its own: no settings of the caller's reach it.
  home=$(mktemp -d /tmp/qvdesktop.XXXXXX)
  HOME=$home icewm >/dev/null 2>&1 &
  pids+=("$!")
  qv_wait_for 20 "the window manager's work area" sh -c 'xprop -root _NET_WORKAREA | grep -q ='
fi
status=0
"${prefix[@]}" "$@" || status=$?
exit "$status"
