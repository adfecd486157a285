#!/usr/bin/env bats
# The browser installation script in the sandbox, with a fake of the
# system's pkexec (where the system keeps it: the sandbox's /usr is an
# overlay) and of the root program beside the script, and decoys of pkexec
# and the root program first on PATH: it hands root's program the package
# and the digest it was given, and root's outcome is its own.
# Usage: QV_BROWSER_SCRIPT=SCRIPT bats browser_script_test.bats
# (in the sandbox; bats hands no arguments on to the tests, so the script
# under test comes in the environment).

setup_file() {
  : "${QV_BROWSER_SCRIPT:?the script under test, QV_BROWSER_SCRIPT, is not set}"
  [ "$(id -u)" = 0 ] || { echo "runs as root in the sandbox" >&2; return 1; }
  # The system's pkexec: it records the call, answers as told, and runs the
  # command.
  mkdir -p /usr/bin
  cat >/usr/bin/pkexec <<'FAKE'
#!/bin/bash
echo "pkexec $*" >>"$CALLS"
[ -n "${FAKE_PKEXEC_EXIT:-}" ] && exit "$FAKE_PKEXEC_EXIT"
exec "$@"
FAKE
  chmod 0755 /usr/bin/pkexec
}

setup() {
  dir=$BATS_TEST_TMPDIR/case
  downloads="$dir/Мои загрузки 'a' \$(id)"
  mkdir -p "$dir/bin" "$dir/lib" "$dir/cwd" "$downloads"
  cp "$QV_BROWSER_SCRIPT" "$dir/lib/install_browser_linux.sh"
  script=$dir/lib/install_browser_linux.sh
  cat >"$dir/lib/qvmaster-root-browser" <<'FAKE'
#!/bin/bash
echo "root $*" >>"$CALLS"
echo "root's own account of the package"
exit "${FAKE_ROOT_EXIT:-0}"
FAKE
  local decoy
  for decoy in pkexec qvmaster-root-browser; do
    # shellcheck disable=SC2016 # expanded when the decoy runs
    printf '#!/bin/bash\necho "decoy %s $*" >>"$CALLS"\n' "$decoy" >"$dir/bin/$decoy"
  done
  chmod +x "$dir/bin/"* "$dir/lib/"*
  # In a folder whose name a shell would take apart.
  package=$downloads/yandex-browser-corp_24.1-1_amd64.deb
  echo "a package" >"$package"
  digest=0a1b2c
}

# outcome EXPECTED_EXIT PACKAGE [VAR=VALUE...]: the script, run on PACKAGE
# and the digest with the decoys first on PATH and VAR=VALUE in its
# environment, exits with EXPECTED_EXIT, no decoy was called, and it leaves
# its log in the directory it was started from.
outcome() {
  local expected=$1 given=$2 calls=
  shift 2
  run env -C "$dir/cwd" -i PATH="$dir/bin:/usr/bin:/bin" CALLS="$dir/calls" "$@" bash "$script" "$given" "$digest"
  [ ! -f "$dir/calls" ] || calls=$(cat "$dir/calls")
  # Shown only when a check below fails.
  printf 'exit %s (expected %s), output:\n%s\ncalls:\n%s\nlog:\n%s\n' "$status" "$expected" "$output" "$calls" \
    "$(cat "$dir/cwd/qvmaster.log" 2>/dev/null)"
  [ "$status" -eq "$expected" ]
  [[ $calls != *decoy* ]]
  [ -s "$dir/cwd/qvmaster.log" ]
}

@test "root's program beside the script gets the package and its digest through the system's pkexec" {
  outcome 0 "$package"
  mapfile -t calls <"$dir/calls"
  [ "${calls[0]}" = "pkexec $dir/lib/qvmaster-root-browser $package $digest" ]
  [ "${calls[1]}" = "root $package $digest" ]
  grep -qx "Running: /usr/bin/pkexec $dir/lib/qvmaster-root-browser $package $digest" "$dir/cwd/qvmaster.log"
  grep -qx "root's own account of the package" "$dir/cwd/qvmaster.log"
}

@test "root's outcome and pkexec's are the script's exit status" {
  local case variable expected
  # (the fake's variable, its status)
  for case in "FAKE_ROOT_EXIT 113" "FAKE_ROOT_EXIT 114" "FAKE_ROOT_EXIT 119" "FAKE_ROOT_EXIT 100" \
    "FAKE_PKEXEC_EXIT 126" "FAKE_PKEXEC_EXIT 127"; do
    read -r variable expected <<<"$case"
    rm -f "$dir/calls"
    outcome "$expected" "$package" "$variable=$expected"
    # pkexec's refusal runs nothing of root's.
    [ "$variable" = FAKE_ROOT_EXIT ] || [[ $(cat "$dir/calls") != *"root "* ]]
  done
}

@test "a package file that is not there ends the script with exit status 112, asking nothing" {
  outcome 112 "$downloads/none.deb"
  [ ! -f "$dir/calls" ]
}
