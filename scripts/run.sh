#!/usr/bin/env bash
# Builds the wizard and starts it.
# - With a display and the maker's service within reach: the wizard itself,
#   on that display.
# - With a display but no service: the wizard's .deb installed in a sandbox
#   (private namespaces, the host names on a local HTTPS service offering a
#   demo distribution, overlays over the system directories, the real pkexec
#   and polkitd), started from its menu entry by an ordinary user and used by
#   the person at the display.
# - Without a display, or with --demo: the same on a private Xvfb, where one
#   whole run is driven from outside with real mouse and keyboard input; it
#   photographs each moment and prints a summary.
# Only the person's own use of the wizard goes to the person's display: a
# driven run would click and type into whatever window has the focus there.
# Nothing outside the sandbox changes.
#
#   run.sh [--demo | WIZARD-ARGUMENT...]
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

# Only what the wizard and its demo need: the toolkit, the wizard without
# its tests, and the sandbox's layer.
qv_build app
build=$QV_ROOT/build/app
wizard=$build/src/app/qvmaster

service_reachable() { curl -s -o /dev/null --max-time 10 "https://$QV_HOST_SITE/"; }

if [ "${1:-}" = --demo ]; then
  mode=demo
elif ! qv_has_display; then
  mode=demo
elif service_reachable; then
  mode=wizard
else
  mode=sandboxed
fi

case $mode in
  wizard)
    exec "$wizard" "$@"
    ;;
  sandboxed)
    qv_app_package
    echo "$QV_HOST_SITE cannot be reached: the wizard's package is installed in a sandbox and runs against the local demo service."
    export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} GSETTINGS_BACKEND=memory
    qv_installed_wizard --caller-display interactive
    ;;
  demo)
    qv_app_package
    shots=$build/demo
    rm -rf "$shots"
    mkdir -p "$shots"
    echo "The wizard's package is installed in a sandbox on a private X display (never yours), and one whole run"
    echo "is driven from outside, as a user would, against the local demo service."
    status=0
    QV_ARTIFACTS_DIR=$shots qv_installed_wizard demo 2>"$shots/diagnostics.log" ||
      { status=$?; tail -n 20 "$shots/diagnostics.log" >&2; }
    echo "Pictures of each moment and the wizard's diagnostics: $shots"
    exit "$status"
    ;;
esac
