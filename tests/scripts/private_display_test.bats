#!/usr/bin/env bats
# The display that the scripts and the tests drive the wizard on is a
# private Xvfb of the one way into a test's environment (launch.sh), even
# when the caller's DISPLAY names a live one: the caller's display,
# standing in for a person's desktop, is neither used nor handed on with
# its cookie, and stays up when the private one stops. No input: bats
# private_display_test.bats

# shellcheck source=../../scripts/shell_helpers.sh
. "$BATS_TEST_DIRNAME/../../scripts/shell_helpers.sh"

setup_file() {
  # The caller's display.
  qv_start_xvfb 640x480x24
  echo "$QV_XVFB_PID" >"$BATS_FILE_TMPDIR/caller.pid"
  caller=$QV_XVFB_DISPLAY
  export caller

  # What a command started through the launcher finds, then what is left
  # once it has ended; each step is reported whatever the one before did:
  # the checks judge the lines.
  # shellcheck disable=SC2016 # expanded by the launched shell
  DISPLAY=$caller XAUTHORITY=/nonexistent/caller-cookie "$BATS_TEST_DIRNAME/../harness/launch.sh" bash -c '
    . "$0"
    echo "display $DISPLAY"
    echo "marked ${QV_PRIVATE_DISPLAY-none}"
    echo "xauthority ${XAUTHORITY-unset}"
    qv_has_display && echo "private-answers"' "$BATS_TEST_DIRNAME/../../scripts/shell_helpers.sh" \
    >"$BATS_FILE_TMPDIR/report"
  chosen=$(sed -n 's/^display //p' "$BATS_FILE_TMPDIR/report")
  export chosen
  # The launcher's Xvfb ends a moment after the command does.
  # shellcheck disable=SC2317 # called by qv_wait_for
  no_private_display() { ! DISPLAY=$chosen qv_has_display; }
  {
    qv_wait_for 10 "the private display to stop" no_private_display && echo "private-stopped"
    DISPLAY=$caller qv_has_display && echo "caller-still-answers"
  } >>"$BATS_FILE_TMPDIR/report"
}

teardown_file() {
  kill "$(<"$BATS_FILE_TMPDIR/caller.pid")" 2>/dev/null || true
}

# has LINE: the steps reported LINE; the report is shown when not.
has() {
  cat "$BATS_FILE_TMPDIR/report"
  grep -qxF "$1" "$BATS_FILE_TMPDIR/report"
}

@test "a display is chosen" {
  [ -n "$chosen" ]
}

@test "the chosen display is not the caller's" {
  echo "chosen $chosen, the caller's $caller"
  [ "$chosen" != "$caller" ]
}

@test "the chosen display answers" {
  has private-answers
}

@test "the chosen display is marked as the tests' own" {
  has "marked $chosen"
}

@test "the caller's cookie is not handed on" {
  has "xauthority unset"
}

@test "the caller's display outlives the private one" {
  has caller-still-answers
}

@test "the private display is stopped" {
  has private-stopped
}
