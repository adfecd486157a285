# Checks for the tests written in shell. `expect NAME COMMAND...` runs one
# check and names it when it fails; `expect_summary` prints the count in
# ctest's closing form and fails when any check did.
# shellcheck shell=bash

expect_passed=0
expect_failed=0

expect() {
  local name=$1
  shift
  if "$@"; then
    expect_passed=$((expect_passed + 1))
  else
    expect_failed=$((expect_failed + 1))
    echo "FAILED: $name"
    return 1
  fi
}

expect_summary() {
  echo "$expect_passed passed, $expect_failed failed"
  [ "$expect_failed" = 0 ]
}
