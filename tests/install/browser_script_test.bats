#!/usr/bin/env bats
# The browser installation script with fakes of pkexec, the package managers
# and their query tools first on PATH: one test per outcome.
# Usage: QV_BROWSER_SCRIPT=SCRIPT bats browser_script_test.bats
# (bats hands no arguments on to the tests, so the script under test comes
# in the environment).

setup_file() {
  local given=${QV_BROWSER_SCRIPT:?the script under test, QV_BROWSER_SCRIPT, is not set}
  # The script runs from another directory than this one.
  script=$(cd "$(dirname "$given")" && pwd)/$(basename "$given")
  export script
}

# A package file as the fake dpkg-deb and rpm read it.
make_package() { printf 'Package: %s\nVersion: %s\n' "$2" "$3" >"$1"; }

# fakes MANAGERS...: a scratch directory, dir, with fakes of the named tools.
fakes() {
  dir=$BATS_TEST_TMPDIR/case
  mkdir -p "$dir/bin" "$dir/cwd" "$dir/Загрузки"
  cat >"$dir/bin/pkexec" <<FAKE
#!/bin/bash
echo "pkexec \$*" >>"$dir/calls"
[ -n "\${FAKE_PKEXEC_EXIT:-}" ] && exit "\$FAKE_PKEXEC_EXIT"
exec "\$@"
FAKE
  cat >"$dir/bin/dpkg-deb" <<'FAKE'
#!/bin/bash
sed -n "s/^$3: //p" "$2"
FAKE
  cat >"$dir/bin/dpkg-query" <<'FAKE'
#!/bin/bash
[ -n "${FAKE_INSTALLED:-}" ] && printf '%s' "$FAKE_INSTALLED"
FAKE
  cat >"$dir/bin/rpm" <<'FAKE'
#!/bin/bash
case $1 in
  -qp) file=${!#}; case $3 in *NAME*) sed -n 's/^Package: //p' "$file" ;; *) sed -n 's/^Version: //p' "$file" ;; esac ;;
  -q) [ -n "${FAKE_INSTALLED:-}" ] && printf '%s' "$FAKE_INSTALLED" || exit 1 ;;
  *) echo "rpm $*" >>"$CALLS" ;;
esac
FAKE
  local tool
  for tool in "$@"; do
    # shellcheck disable=SC2016 # expanded when the fake runs
    printf '#!/bin/bash\necho "%s $*" >>"%s"\nexit "${FAKE_MANAGER_EXIT:-0}"\n' "$tool" "$dir/calls" >"$dir/bin/$tool"
  done
  chmod +x "$dir/bin/"*
  # Only the fakes and the basic tools: no real package manager is reachable.
  mkdir -p "$dir/sys"
  for tool in bash sh cat cp chmod mktemp rm sed sort tail printf dirname mkdir env; do
    if [ -x "/usr/bin/$tool" ]; then
      ln -s "/usr/bin/$tool" "$dir/sys/$tool"
    elif [ -x "/bin/$tool" ]; then
      ln -s "/bin/$tool" "$dir/sys/$tool"
    fi
  done
  if [ -x /usr/bin/dpkg ] && [ ! -e "$dir/bin/dpkg" ]; then
    # shellcheck disable=SC2016 # expanded when the fake runs
    printf '#!/bin/bash\n[ "$1" = --compare-versions ] && exec /usr/bin/dpkg "$@"\nexit 1\n' >"$dir/bin/dpkg"
    chmod +x "$dir/bin/dpkg"
  fi
}

# A .deb under a name that a shell would take apart, with apt-get at hand.
deb_case() {
  fakes apt-get
  package="$dir/Загрузки/Yandex Browser 'corp' \$(id).deb"
  make_package "$package" yandex-browser-corp 24.1.0
}

# outcome EXPECTED_EXIT EXPECTED_CALL PACKAGE [VAR=VALUE...]: the script,
# run on PACKAGE with only the fakes and VAR=VALUE in its environment,
# exits with EXPECTED_EXIT, its calls of the fakes include EXPECTED_CALL,
# and it leaves its log in the directory it was started from.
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
  [ -s "$dir/cwd/qvmaster.log" ]
}

@test "a .deb is installed with apt-get through pkexec" {
  deb_case
  outcome 0 "pkexec apt-get install -y" "$package"
}

@test "a .deb of the version already installed is left alone, with exit status 114" {
  deb_case
  outcome 114 "" "$package" FAKE_INSTALLED=24.1.0
}

@test "a .deb older than the version installed is left alone, with exit status 113" {
  deb_case
  outcome 113 "" "$package" FAKE_INSTALLED=25.2.1
}

@test "a .deb newer than the version installed upgrades it with apt-get" {
  deb_case
  outcome 0 "apt-get install -y" "$package" FAKE_INSTALLED=23.9.1
}

@test "apt-get's failure is the script's exit status" {
  deb_case
  outcome 100 "apt-get install" "$package" FAKE_MANAGER_EXIT=100
}

@test "a dismissed authentication is the script's exit status" {
  deb_case
  outcome 126 "pkexec apt-get" "$package" FAKE_PKEXEC_EXIT=126
}

@test "a package file that is not there ends the script with exit status 112" {
  deb_case
  outcome 112 "" "$dir/Загрузки/none.deb"
}

@test "a temporary directory that cannot be made ends the script with exit status 111" {
  deb_case
  outcome 111 "" "$package" TMPDIR=/nonexistent/tmp
}

@test "a .deb is installed with dpkg through pkexec where apt-get is missing" {
  fakes dpkg
  make_package "$dir/Загрузки/b.deb" falkett 103.0.5060.134
  outcome 0 "pkexec dpkg -i" "$dir/Загрузки/b.deb"
}

@test "an .rpm is installed with dnf through pkexec" {
  fakes dnf yum
  make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
  outcome 0 "pkexec dnf install -y" "$dir/Загрузки/f.rpm"
}

@test "an .rpm of the version already installed is left alone, with exit status 114" {
  fakes dnf
  make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
  outcome 114 "" "$dir/Загрузки/f.rpm" FAKE_INSTALLED=103.0-1
}

@test "an .rpm older than the version installed is left alone, with exit status 113" {
  fakes dnf
  make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
  outcome 113 "" "$dir/Загрузки/f.rpm" FAKE_INSTALLED=104.1-2
}

@test "an .rpm is installed with zypper through pkexec" {
  fakes zypper
  make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
  outcome 0 "pkexec zypper --non-interactive install" "$dir/Загрузки/f.rpm"
}
