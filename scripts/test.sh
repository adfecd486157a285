#!/usr/bin/env bash
# Builds the wizard and its tests, normally and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both builds; then runs
# each fuzz target of the parsers for a bounded time. The windows open on a
# private Xvfb, never on the caller's display. Arguments go to ctest (for
# example -L gui to run one label).
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

qv_bootstrap
trap qv_stop_display EXIT
qv_private_display
failed=()
for variant in normal sanitize fuzz; do
  echo "== $variant build"
  qv_build "$variant"
  ctest --test-dir "$QV_ROOT/build/$variant" --output-on-failure "$@" || failed+=("$variant")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: tests failed in the ${failed[*]} build (see above)" >&2
  exit 1
fi
