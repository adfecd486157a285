#!/usr/bin/env bash
# on_screen.sh [--desktop] GEOMETRY COMMAND...: runs COMMAND on a private
# Xvfb of its own whose screen is GEOMETRY (e.g. 800x600x24), for the tests
# of the window on screens of other sizes than the usual private display's;
# with --desktop, under a window manager (IceWM) whose title bars and task
# bar take their room as a desktop's do. Everything started here stops with
# the command, whose exit status is this script's.
set -euo pipefail
# shellcheck source=../../scripts/shell_helpers.sh
. "$(dirname "$0")/../../scripts/shell_helpers.sh"

desktop=false
if [ "${1:-}" = --desktop ]; then
  desktop=true
  shift
fi
pids=()
home=
trap 'kill "${pids[@]}" 2>/dev/null; [ -z "$home" ] || rm -rf "$home"' EXIT
qv_start_xvfb "$1" -noreset
pids+=("$QV_XVFB_PID")
shift
export DISPLAY=$QV_XVFB_DISPLAY QV_PRIVATE_DISPLAY=$QV_XVFB_DISPLAY
unset XAUTHORITY
if $desktop; then
  # A home of its own: no settings of the caller's reach it.
  home=$(mktemp -d /tmp/qvdesktop.XXXXXX)
  HOME=$home icewm >/dev/null 2>&1 &
  pids+=("$!")
  qv_wait_for 20 "the window manager's work area" sh -c 'xprop -root _NET_WORKAREA | grep -q ='
fi
"$@"
