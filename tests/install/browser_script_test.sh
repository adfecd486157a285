#!/usr/bin/env bash
# The browser installation script with fakes of pkexec, the package managers
# and their query tools first on PATH: one case per outcome.
# Usage: browser_script_test.sh SCRIPT
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
passed=0
failed=0

# A package file as the fake dpkg-deb and rpm read it.
make_package() { printf 'Package: %s\nVersion: %s\n' "$2" "$3" >"$1"; }

# setup MANAGERS...: a scratch directory with fakes of the named tools.
setup() {
  dir=$(mktemp -d)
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
    printf '#!/bin/bash\necho "%s $*" >>"%s"\nexit "${FAKE_MANAGER_EXIT:-0}"\n' "$tool" "$dir/calls" >"$dir/bin/$tool"
  done
  chmod +x "$dir/bin/"*
  # Only the fakes and the basic tools: no real package manager is reachable.
  mkdir -p "$dir/sys"
  for tool in bash sh cat cp chmod mktemp rm sed sort tail printf dirname mkdir env; do
    [ -x "/usr/bin/$tool" ] && ln -s "/usr/bin/$tool" "$dir/sys/$tool"
    [ -x "/bin/$tool" ] && [ ! -e "$dir/sys/$tool" ] && ln -s "/bin/$tool" "$dir/sys/$tool"
  done
  if [ -x /usr/bin/dpkg ] && [ ! -e "$dir/bin/dpkg" ]; then
    printf '#!/bin/bash\n[ "$1" = --compare-versions ] && exec /usr/bin/dpkg "$@"\nexit 1\n' >"$dir/bin/dpkg"
    chmod +x "$dir/bin/dpkg"
  fi
}

# check NAME EXPECTED_EXIT EXPECTED_CALL PACKAGE [VAR=VALUE...]
check() {
  local name=$1 expected=$2 call=$3 package=$4 status
  shift 4
  (cd "$dir/cwd" && env -i PATH="$dir/bin:$dir/sys" CALLS="$dir/calls" HOME="$dir" "$@" bash "$script" "$package")
  status=$?
  local calls=""
  [ -f "$dir/calls" ] && calls=$(cat "$dir/calls")
  if [ "$status" = "$expected" ] && [[ "$calls" == *"$call"* ]] && [ -s "$dir/cwd/qvmaster.log" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s: exit %s (expected %s), calls:\n%s\nlog:\n%s\n' "$name" "$status" "$expected" "$calls" \
      "$(cat "$dir/cwd/qvmaster.log" 2>/dev/null)"
  fi
  rm -rf "$dir"
}

deb_case() {
  setup apt-get
  package="$dir/Загрузки/Yandex Browser 'corp' \$(id).deb"
  make_package "$package" yandex-browser-corp 24.1.0
}

deb_case; check DebInstalledWithApt 0 "pkexec apt-get install -y" "$package"
deb_case; check DebSameVersion 114 "" "$package" FAKE_INSTALLED=24.1.0
deb_case; check DebNewerInstalled 113 "" "$package" FAKE_INSTALLED=25.2.1
deb_case; check DebOlderInstalledIsUpgraded 0 "apt-get install -y" "$package" FAKE_INSTALLED=23.9.1
deb_case; check DebManagerFails 100 "apt-get install" "$package" FAKE_MANAGER_EXIT=100
deb_case; check AuthenticationDismissed 126 "pkexec apt-get" "$package" FAKE_PKEXEC_EXIT=126
deb_case; check MissingPackage 112 "" "$dir/Загрузки/none.deb"
deb_case; check NoTemporaryDirectory 111 "" "$package" TMPDIR=/nonexistent/tmp
setup dpkg; make_package "$dir/Загрузки/b.deb" falkett 103.0.5060.134
check DebWithoutApt 0 "pkexec dpkg -i" "$dir/Загрузки/b.deb"
setup dnf yum; make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
check RpmWithDnf 0 "pkexec dnf install -y" "$dir/Загрузки/f.rpm"
setup dnf; make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
check RpmSameVersion 114 "" "$dir/Загрузки/f.rpm" FAKE_INSTALLED=103.0-1
setup dnf; make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
check RpmNewerInstalled 113 "" "$dir/Загрузки/f.rpm" FAKE_INSTALLED=104.1-2
setup zypper; make_package "$dir/Загрузки/f.rpm" falkett 103.0-1
check RpmWithZypper 0 "pkexec zypper --non-interactive install" "$dir/Загрузки/f.rpm"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
