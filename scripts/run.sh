#!/usr/bin/env bash
# Builds the wizard and starts it. Without a display it runs under Xvfb and
# saves a screenshot of the window instead.
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

qv_build normal
wizard=$QV_ROOT/build/normal/src/app/qvmaster
if [ -n "${DISPLAY:-}" ] && xdotool getmouselocation >/dev/null 2>&1; then
  exec "$wizard" "$@"
fi

trap qv_stop_display EXIT
qv_ensure_display
"$wizard" "$@" &
pid=$!
shot=$QV_ROOT/build/normal/qvmaster-window.png
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
sleep 1
import -window "$window" "$shot"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "No display here: the wizard ran under Xvfb; its window is in $shot"
