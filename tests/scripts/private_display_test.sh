#!/usr/bin/env bash
# The display that the scripts drive the wizard on is a private Xvfb even
# when the caller's DISPLAY names a live one: the caller's display, standing
# in for a person's desktop, is neither used nor handed on with its cookie,
# and stays up when the private one stops.
set -u

# shellcheck source=../harness/expect.sh
. "$(dirname "$0")/../harness/expect.sh"
# shellcheck source=../../scripts/shell_helpers.sh
. "$(dirname "$0")/../../scripts/shell_helpers.sh"

# The caller's display.
qv_start_xvfb 640x480x24 || { echo "the caller's Xvfb did not start"; exit 1; }
caller_pid=$QV_XVFB_PID
caller=$QV_XVFB_DISPLAY
trap 'kill "$caller_pid" 2>/dev/null' EXIT

# The scripts' own steps, in a shell of their own as a script runs them.
report=$(
  export DISPLAY=$caller XAUTHORITY=/nonexistent/caller-cookie
  # shellcheck source=../../scripts/common.sh
  . "$(dirname "$0")/../../scripts/common.sh"
  qv_has_display && echo "caller-answers"
  qv_private_display
  echo "display $DISPLAY"
  echo "marked ${QV_PRIVATE_DISPLAY-none}"
  echo "xauthority ${XAUTHORITY-unset}"
  qv_has_display && echo "private-answers"
  pid=$QV_XVFB_PID
  qv_stop_display
  wait "$pid" 2>/dev/null
  qv_has_display || echo "private-stopped"
  DISPLAY=$caller qv_has_display && echo "caller-still-answers"
)
chosen=$(sed -n 's/^display //p' <<<"$report")

expect "the caller's display answers to the probe" grep -qx caller-answers <<<"$report"
expect "a display is chosen" test -n "$chosen"
expect "the chosen display ($chosen) is not the caller's ($caller)" test "$chosen" != "$caller"
expect "the chosen display answers" grep -qx private-answers <<<"$report"
expect "the chosen display is marked as the tests' own" grep -qxF "marked $chosen" <<<"$report"
expect "the caller's cookie is not handed on" grep -qx "xauthority unset" <<<"$report"
expect "the caller's display outlives the private one" grep -qx caller-still-answers <<<"$report"
expect "the private display is stopped" grep -qx private-stopped <<<"$report"

expect_summary
