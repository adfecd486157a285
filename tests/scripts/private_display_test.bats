#!/usr/bin/env bats
# The display that the scripts drive the wizard on is a private Xvfb even
# when the caller's DISPLAY names a live one: the caller's display, standing
# in for a person's desktop, is neither used nor handed on with its cookie,
# and stays up when the private one stops. No input: bats private_display_test.bats

# shellcheck source=../../scripts/shell_helpers.sh
. "$BATS_TEST_DIRNAME/../../scripts/shell_helpers.sh"

setup_file() {
  # The caller's display.
  qv_start_xvfb 640x480x24
  echo "$QV_XVFB_PID" >"$BATS_FILE_TMPDIR/caller.pid"
  caller=$QV_XVFB_DISPLAY
  export caller

  # The scripts' own steps, in a shell of their own as a script runs them,
  # each step run whatever the one before did: the checks judge the lines.
  (
    set +eE
    trap - ERR
    export DISPLAY=$caller XAUTHORITY=/nonexistent/caller-cookie
    # shellcheck source=../../scripts/common.sh
    . "$BATS_TEST_DIRNAME/../../scripts/common.sh"
    qv_has_display && echo "caller-answers"
    qv_private_display
    echo "display $DISPLAY"
    echo "marked ${QV_PRIVATE_DISPLAY-none}"
    echo "xauthority ${XAUTHORITY-unset}"
    qv_has_display && echo "private-answers"
    pid=$QV_XVFB_PID
    qv_stop_display
    wait "$pid" 2>/dev/null
    qv_has_display || echo "private-stopped"
    DISPLAY=$caller qv_has_display && echo "caller-still-answers"
  ) >"$BATS_FILE_TMPDIR/report"
  chosen=$(sed -n 's/^display //p' "$BATS_FILE_TMPDIR/report")
  export chosen
}

teardown_file() {
  kill "$(<"$BATS_FILE_TMPDIR/caller.pid")" 2>/dev/null || true
}

# has LINE: the steps reported LINE; the report is shown when not.
has() {
  cat "$BATS_FILE_TMPDIR/report"
  grep -qxF "$1" "$BATS_FILE_TMPDIR/report"
}

@test "the caller's display answers to the probe" {
  has caller-answers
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
