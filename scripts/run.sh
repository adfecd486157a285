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
sandbox=$QV_ROOT/tests/sandbox/run_in_sandbox.sh
driver=$QV_ROOT/tests/e2e/installed_wizard.py
site=$(sed -n 's/^QV_HOST_SITE:STRING=//p' "$build/CMakeCache.txt")

has_display() { [ -n "${DISPLAY:-}" ] && xdotool getmouselocation >/dev/null 2>&1; }
service_reachable() { curl -s -o /dev/null --max-time 10 "https://$site/"; }

if has_display && service_reachable; then
  exec "$wizard" "$@"
fi

cpack -G DEB -B "$build/packages" --config "$build/CPackConfig.cmake" >/dev/null
export QV_PACKAGE=$build/packages/quenvar-master_$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")_amd64.deb
if has_display; then
  echo "$site cannot be reached: the wizard's package is installed in a sandbox and runs against the local demo service."
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} GSETTINGS_BACKEND=memory
  exec "$sandbox" --demo --prepare dbus-run-session -- "$driver" interactive
fi

trap qv_stop_display EXIT
qv_ensure_display
shots=$build/demo
rm -rf "$shots"
echo "No display here: the wizard's package is installed in a sandbox under Xvfb, and one whole run is driven"
echo "from outside, as a user at the desk would, against the local demo service."
status=0
QV_ARTIFACTS_DIR=$shots "$sandbox" --demo --prepare dbus-run-session -- "$driver" demo || status=$?
echo "Pictures of each moment and the wizard's diagnostics: $shots"
exit "$status"
