#!/usr/bin/env bash
# Builds the wizard and starts it.
# - With a display and the maker's service within reach: the wizard itself.
# - With a display but no service: the wizard in a sandbox (private
#   namespaces, the host names on a local HTTPS service offering a demo
#   distribution, overlays over the system directories), driven by the user.
# - Without a display: the same sandbox under Xvfb, where the wizard drives
#   one whole run itself, photographs each stage and prints a summary.
# Nothing outside the sandbox changes.
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

qv_build normal
build=$QV_ROOT/build/normal
wizard=$build/src/app/qvmaster
sandbox=$QV_ROOT/tests/sandbox/run_in_sandbox.sh
site=$(sed -n 's/^QV_HOST_SITE:STRING=//p' "$build/CMakeCache.txt")

has_display() { [ -n "${DISPLAY:-}" ] && xdotool getmouselocation >/dev/null 2>&1; }
service_reachable() { curl -s -o /dev/null --max-time 10 "https://$site/"; }

if has_display; then
  if service_reachable; then
    # The wizard looks up its browser installation script where it works.
    cd "$(dirname "$wizard")"
    exec "$wizard" "$@"
  fi
  echo "$site cannot be reached: the wizard runs in a sandbox against the local demo service."
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
  exec "$sandbox" --demo "$wizard" "$@"
fi

trap qv_stop_display EXIT
qv_ensure_display
shots=$build/demo
rm -rf "$shots"
mkdir -p "$shots"
echo "No display here: the wizard drives one whole run itself under Xvfb, in a sandbox against the local demo service."
status=0
QV_ARTIFACTS_DIR=$shots "$sandbox" --demo "$build/tests/e2e/qvmaster_demo_run" 2>"$shots/diagnostics.log" || status=$?
echo "Pictures of each stage and the wizard's diagnostics: $shots"
exit "$status"
