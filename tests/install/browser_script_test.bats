#!/usr/bin/env bats
# The browser installation script in the sandbox, with fakes of the
# system's pkexec (where the system keeps it: the sandbox's /usr is an
# overlay), of the root program beside the script, and of the package
# query tools first on PATH, with decoys of pkexec and apt-get there too:
# one test per outcome.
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

# A package file as the fake dpkg-deb and rpm read it.
make_package() { printf 'Package: %s\nVersion: %s\n' "$2" "$3" >"$1"; }

# fakes: a scratch directory, dir, with the script and a fake root program
# beside it, the fakes of the query tools, and the decoys.
fakes() {
  dir=$BATS_TEST_TMPDIR/case
  mkdir -p "$dir/bin" "$dir/lib" "$dir/cwd" "$dir/Загрузки"
  cp "$QV_BROWSER_SCRIPT" "$dir/lib/install_browser_linux.sh"
  script=$dir/lib/install_browser_linux.sh
  cat >"$dir/lib/qvmaster-root-install" <<'FAKE'
#!/bin/bash
echo "root $*" >>"$CALLS"
echo "Running: the package manager"
exit "${FAKE_ROOT_EXIT:-0}"
FAKE
  cat >"$dir/bin/dpkg-deb" <<'FAKE'
#!/bin/bash
sed -n "s/^$3: //p" "$2"
FAKE
  cat >"$dir/bin/dpkg-query" <<'FAKE'
#!/bin/bash
[ -n "${FAKE_INSTALLED:-}" ] && printf '%s' "$FAKE_INSTALLED"
FAKE
  # As rpm does: a name that is not installed is said on the output.
  cat >"$dir/bin/rpm" <<'FAKE'
#!/bin/bash
case $1 in
  -qp) file=${!#}; case $3 in *NAME*) sed -n 's/^Package: //p' "$file" ;; *) sed -n 's/^Version: //p' "$file" ;; esac ;;
  -q) [ -n "${FAKE_INSTALLED:-}" ] && printf '%s' "$FAKE_INSTALLED" || { echo "package ${!#} is not installed"; exit 1; } ;;
esac
FAKE
  local decoy
  for decoy in pkexec apt-get; do
    # shellcheck disable=SC2016 # expanded when the decoy runs
    printf '#!/bin/bash\necho "decoy %s $*" >>"$CALLS"\n' "$decoy" >"$dir/bin/$decoy"
  done
  chmod +x "$dir/bin/"* "$dir/lib/"*
  # Only the fakes and the basic tools: no real package manager is reachable.
  mkdir -p "$dir/sys"
  local tool
  for tool in bash sh cat cp chmod mktemp rm sed sort tail printf dirname mkdir env sha256sum; do
    if [ -x "/usr/bin/$tool" ]; then
      ln -s "/usr/bin/$tool" "$dir/sys/$tool"
    elif [ -x "/bin/$tool" ]; then
      ln -s "/bin/$tool" "$dir/sys/$tool"
    fi
  done
  # shellcheck disable=SC2016 # expanded when the fake runs
  printf '#!/bin/bash\n[ "$1" = --compare-versions ] && exec /usr/bin/dpkg "$@"\nexit 1\n' >"$dir/bin/dpkg"
  chmod +x "$dir/bin/dpkg"
}

# A .deb under a name that a shell would take apart.
deb_case() {
  fakes
  package="$dir/Загрузки/Yandex Browser 'corp' \$(id).deb"
  make_package "$package" yandex-browser-corp 24.1.0
}

rpm_case() {
  fakes
  package=$dir/Загрузки/f.rpm
  make_package "$package" falkett 103.0-1
}

# outcome EXPECTED_EXIT EXPECTED_CALL PACKAGE [VAR=VALUE...]: the script,
# run on PACKAGE with only the fakes and VAR=VALUE in its environment,
# exits with EXPECTED_EXIT, its calls include EXPECTED_CALL, no decoy was
# called, and it leaves its log in the directory it was started from.
outcome() {
  local expected=$1 call=$2 package=$3 calls=
  shift 3
  run env -C "$dir/cwd" -i PATH="$dir/bin:$dir/sys" CALLS="$dir/calls" HOME="$dir" "$@" bash "$script" "$package"
  [ ! -f "$dir/calls" ] || calls=$(cat "$dir/calls")
  # Shown only when a check below fails.
  printf 'exit %s (expected %s), output:\n%s\ncalls:\n%s\nlog:\n%s\n' "$status" "$expected" "$output" "$calls" \
    "$(cat "$dir/cwd/qvmaster.log" 2>/dev/null)"
  [ "$status" -eq "$expected" ]
  [[ $calls == *"$call"* ]]
  [[ $calls != *decoy* ]]
  [ -s "$dir/cwd/qvmaster.log" ]
}

# The call of the root program through the system's pkexec, with the
# package's digest.
root_call() {
  local digest
  digest=$(sha256sum <"$package")
  echo "pkexec $dir/lib/qvmaster-root-install install-browser $package ${digest%% *}"
}

@test "a .deb is installed by the root program beside the script, through the system's pkexec" {
  deb_case
  outcome 0 "$(root_call)" "$package"
  grep -qx "Running: the package manager" "$dir/cwd/qvmaster.log"
}

@test "a .deb of the version already installed is left alone, with exit status 114" {
  deb_case
  outcome 114 "" "$package" FAKE_INSTALLED=24.1.0
  [ ! -f "$dir/calls" ]
}

@test "a .deb older than the version installed is left alone, with exit status 113" {
  deb_case
  outcome 113 "" "$package" FAKE_INSTALLED=25.2.1
}

@test "a .deb newer than the version installed upgrades it" {
  deb_case
  outcome 0 "$(root_call)" "$package" FAKE_INSTALLED=23.9.1
}

@test "the root program's exit status is the script's (111: no directory for root's copy)" {
  deb_case
  outcome 100 "root install-browser" "$package" FAKE_ROOT_EXIT=100
  rm "$dir/calls"
  outcome 111 "root install-browser" "$package" FAKE_ROOT_EXIT=111
}

@test "a dismissed authentication is the script's exit status" {
  deb_case
  outcome 126 "$(root_call)" "$package" FAKE_PKEXEC_EXIT=126
  [[ $(cat "$dir/calls") != *"root "* ]]
}

@test "a package file that is not there ends the script with exit status 112" {
  deb_case
  outcome 112 "" "$dir/Загрузки/none.deb"
}

# rpm says on its output that a name is not installed: that is no version.
@test "an .rpm not installed before is installed by the root program" {
  rpm_case
  outcome 0 "$(root_call)" "$package"
}

@test "an .rpm of the version already installed is left alone, with exit status 114" {
  rpm_case
  outcome 114 "" "$package" FAKE_INSTALLED=103.0-1
}

@test "an .rpm older than the version installed is left alone, with exit status 113" {
  rpm_case
  outcome 113 "" "$package" FAKE_INSTALLED=104.1-2
}
