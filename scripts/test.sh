#!/usr/bin/env bash
# Builds the wizard and its tests, normally and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test once: the tests of the
# program's own code (label "instrumented") and the benchmarks' smoke runs
# in the sanitizer build, the rest (the packages as users get them, the
# other Debian releases, the checks of scripts and files) and the smoke runs
# again in the normal build; then each fuzz target of the parsers for a
# bounded time. Each test
# that opens windows has a private Xvfb of its own (tests/harness/launch.sh),
# never the caller's display, so that several run at once. Arguments go to
# ctest (for example -L gui to run one layer).
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

qv_bootstrap
qv_export_test_environment
# Most tests wait on timers, children and X far more than they compute.
jobs=${QV_TEST_JOBS:-$(( $(nproc) + 1 ))}
failed=()
echo "== the bootstrap took $SECONDS s"
for variant in normal sanitize fuzz; do
  echo "== $variant build"
  started=$SECONDS
  qv_build "$variant"
  built=$SECONDS
  selection=()
  [ "$variant" != normal ] || selection=(-LE instrumented)
  ctest --test-dir "$QV_ROOT/build/$variant" --output-on-failure -j"$jobs" "${selection[@]}" "$@" || failed+=("$variant")
  echo "== $variant: built in $((built - started)) s, tested in $((SECONDS - built)) s"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: tests failed in the ${failed[*]} build (see above)" >&2
  exit 1
fi
