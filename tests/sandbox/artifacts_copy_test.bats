#!/usr/bin/env bats
# What the sandboxed user's session leaves in its artifacts directory comes
# back as regular files only. A link it left is not copied out as a link,
# and a later copy of a file of that name does not write through a link that
# an older copy left there to where it points.
# Needs QV_BINARY_DIR (a build, as ctest gives it) and the build's host
# names, as the sandbox does: bats artifacts_copy_test.bats

setup_file() {
  # Outside /tmp, which the sandbox makes private.
  work=$(mktemp -d "${QV_BINARY_DIR:?the build, QV_BINARY_DIR, is not set}/artifacts-test.XXXXXX")
  export work
  echo "the target's own text" >"$work/target"

  # The session leaves a link to the target and a picture.
  # shellcheck disable=SC2016 # expanded inside the sandbox
  QV_ARTIFACTS_DIR=$work/first "$BATS_TEST_DIRNAME/run_in_sandbox.sh" --demo \
    bash -c 'ln -s "$1" "$QV_ARTIFACTS_DIR/shot.png"; echo picture >"$QV_ARTIFACTS_DIR/kept.png"' links "$work/target"

  # An older copy left a link where the session's new picture goes.
  mkdir "$work/second"
  ln -s "$work/target" "$work/second/shot.png"
  # shellcheck disable=SC2016 # expanded inside the sandbox
  QV_ARTIFACTS_DIR=$work/second "$BATS_TEST_DIRNAME/run_in_sandbox.sh" --demo \
    bash -c 'echo "a new picture" >"$QV_ARTIFACTS_DIR/shot.png"'
}

teardown_file() {
  rm -rf "$work"
}

@test "a link that the session left is not copied out as a link" {
  [ ! -L "$work/first/shot.png" ]
}

@test "a regular file that the session left comes back" {
  [ "$(cat "$work/first/kept.png")" = picture ]
}

@test "a later copy does not write through a link that an older copy left" {
  [ "$(cat "$work/target")" = "the target's own text" ]
}

@test "the new picture does not come back as a link" {
  [ ! -L "$work/second/shot.png" ]
}

@test "the new picture comes back" {
  [ "$(cat "$work/second/shot.png")" = "a new picture" ]
}
