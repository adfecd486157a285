#!/usr/bin/env bash
# Builds the wizard and starts it.
# - With a display and the maker's service within reach: the wizard itself.
# - With a display but no service: the wizard's .deb installed in a sandbox
#   (private namespaces, the host names on a local HTTPS service offering a
#   demo distribution, overlays over the system directories, the real pkexec
#   and polkitd), started from its menu entry by an ordinary user and used by
#   the person at the display.
# - Without a display: the same under Xvfb, where one whole run is driven
#   from outside with real mouse and keyboard input; it photographs each
#   moment and prints a summary.
# Nothing outside the sandbox changes.
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

qv_build normal
build=$QV_ROOT/build/normal
wizard=$build/src/app/qvmaster
site=$(sed -n 's/^QV_HOST_SITE:STRING=//p' "$build/CMakeCache.txt")

has_display() { [ -n "${DISPLAY:-}" ] && xdotool getmouselocation >/dev/null 2>&1; }
service_reachable() { curl -s -o /dev/null --max-time 10 "https://$site/"; }

if has_display && service_reachable; then
  exec "$wizard" "$@"
fi

qv_make_deb
if has_display; then
  echo "$site cannot be reached: the wizard's package is installed in a sandbox and runs against the local demo service."
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} GSETTINGS_BACKEND=memory
  qv_installed_wizard interactive
  exit
fi

trap qv_stop_display EXIT
qv_ensure_display
shots=$build/demo
rm -rf "$shots"
echo "No display here: the wizard's package is installed in a sandbox under Xvfb, and one whole run is driven"
echo "from outside, as a user at the desk would, against the local demo service."
status=0
mkdir -p "$shots"
QV_ARTIFACTS_DIR=$shots qv_installed_wizard demo 2>"$shots/diagnostics.log" ||
  { status=$?; tail -n 20 "$shots/diagnostics.log" >&2; }
echo "Pictures of each moment and the wizard's diagnostics: $shots"
exit "$status"
