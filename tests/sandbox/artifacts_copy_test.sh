#!/usr/bin/env bash
# What the sandboxed user's session leaves in its artifacts directory comes
# back as regular files only. A link it left is not copied out as a link,
# and a later copy of a file of that name does not write through it to
# where it points.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Outside /tmp, which the sandbox makes private.
work=$(mktemp -d "${QV_BINARY_DIR:?}/artifacts-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QV_ARTIFACTS_DIR=$work/artifacts
echo "the target's own text" >"$work/target"

fail() {
  echo "FAILED: $*"
  exit 1
}

# shellcheck disable=SC2016 # expanded inside the sandbox
"$here/run_in_sandbox.sh" --demo bash -c 'ln -s "$1" "$QV_ARTIFACTS_DIR/shot.png"; echo picture >"$QV_ARTIFACTS_DIR/kept.png"' \
  links "$work/target"
[ ! -L "$QV_ARTIFACTS_DIR/shot.png" ] || fail "a link was copied out as a link"
[ "$(cat "$QV_ARTIFACTS_DIR/kept.png")" = picture ] || fail "a regular file did not come back"

# An older copy left a link there, as the copy before this one did.
ln -s "$work/target" "$QV_ARTIFACTS_DIR/shot.png"
# shellcheck disable=SC2016
"$here/run_in_sandbox.sh" --demo bash -c 'echo "a new picture" >"$QV_ARTIFACTS_DIR/shot.png"'
[ "$(cat "$work/target")" = "the target's own text" ] || fail "the copy wrote through a link"
[ ! -L "$QV_ARTIFACTS_DIR/shot.png" ] || fail "the new picture came back as a link"
[ "$(cat "$QV_ARTIFACTS_DIR/shot.png")" = "a new picture" ] || fail "the new picture did not come back"
echo "1 passed, 0 failed"
