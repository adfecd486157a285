#!/usr/bin/env bash
# on_screen.sh GEOMETRY COMMAND...: runs COMMAND on a private Xvfb of its own
# whose screen is GEOMETRY (e.g. 800x600x24), for the tests of the window on
# screens of other sizes than the usual private display's; the server stops
# with the command, whose exit status is this script's.
set -euo pipefail
# shellcheck source=../../scripts/shell_helpers.sh
. "$(dirname "$0")/../../scripts/shell_helpers.sh"

qv_start_xvfb "$1" -noreset
trap 'kill "$QV_XVFB_PID" 2>/dev/null' EXIT
shift
export DISPLAY=$QV_XVFB_DISPLAY QV_PRIVATE_DISPLAY=$QV_XVFB_DISPLAY
unset XAUTHORITY
"$@"
