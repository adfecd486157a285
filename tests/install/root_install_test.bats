#!/usr/bin/env bats
# The two programs that pkexec runs as root, run here as root in the
# sandbox with pkexec's variable set, as pkexec leaves it: what they copy,
# check, unpack and start, and what they refuse, each refusal with its own
# line and status. The user they run for is a user of the sandbox's own
# (its /etc is an overlay). The sandbox's /usr and /opt are overlays too,
# so the system's package managers and the installed utility are faked
# where the system keeps them, and restored after each test.
# Usage: QV_ROOT_PROGRAM=PROGRAM QV_ROOT_BROWSER_PROGRAM=PROGRAM QV_VERIFIER_COPY=QVVERIFY bats root_install_test.bats
# (in the sandbox; bats hands no arguments on to the tests).

setup_file() {
  : "${QV_ROOT_PROGRAM:?the CSP program under test, QV_ROOT_PROGRAM, is not set}"
  : "${QV_ROOT_BROWSER_PROGRAM:?the browser program under test, QV_ROOT_BROWSER_PROGRAM, is not set}"
  : "${QV_VERIFIER_COPY:?the qvverify to ship beside it, QV_VERIFIER_COPY, is not set}"
  [ "$(id -u)" = 0 ] || { echo "runs as root in the sandbox" >&2; return 1; }
  getent passwd 4242 >/dev/null || useradd --uid 4242 --create-home anna
}

# The user the programs run for, and the archive.
user=4242
name=qvcsp-5.0.tgz
unpacked=qvcsp-5.0

setup() {
  # Where the package puts the programs, with the shipped utility beside
  # them, all root's.
  lib=/usr/lib/qvmaster-test dl=/home/anna/dl record=$BATS_TEST_TMPDIR/record
  install -d -m 0755 "$lib"
  install -m 0755 "$QV_ROOT_PROGRAM" "$lib/qvmaster-root-install"
  install -m 0755 "$QV_ROOT_BROWSER_PROGRAM" "$lib/qvmaster-root-browser"
  install -m 0755 "$QV_VERIFIER_COPY" "$lib/qvverify"
  install -d -m 0755 -o "$user" "$dl"
  moved=()
}

# restore: the system's programs as they were.
restore() {
  local path
  for path in "${moved[@]}"; do
    rm -f "$path"
    [ ! -e "$path.real" ] || mv "$path.real" "$path"
  done
  moved=()
}

teardown() {
  restore
  rm -rf "$lib" "$dl"
}

# hide PATH: a program of the system's, gone for this test.
hide() {
  [ ! -e "$1" ] || mv "$1" "$1.real"
  moved+=("$1")
}

# fake PATH BODY: a program of the system's, replaced for this test.
fake() {
  hide "$1"
  mkdir -p "$(dirname "$1")"
  printf '#!/bin/bash\n%s\n' "$2" >"$1"
  chmod 0755 "$1"
}

# script EXIT [BEFORE]: an install.sh that runs BEFORE, then records where
# it ran, with what, and the modes of its tree and of root's directory, and
# ends with EXIT.
script() {
  printf '#!/bin/bash\n%s\n{ pwd; printf "%%s\\n" "$@"; stat -c "%%a %%U" ..; find . -printf "%%m %%u %%p\\n"; } >"%s"\nexit %s\n' \
    "${2:-}" "$record" "$1"
}

# archive: the user's archive of the tree in $src, its digest in digest.
archive() {
  tar czf "$dl/$name" -C "$src" "$unpacked"
  chown "$user" "$dl/$name"
  digest=$(sha256sum <"$dl/$name")
  digest=${digest%% *}
}

# distribution EXIT [BEFORE]: the user's archive with that install.sh.
distribution() {
  src=$BATS_TEST_TMPDIR/src
  rm -rf "$src"
  mkdir -p "$src/$unpacked"
  script "$@" >"$src/$unpacked/install.sh"
  chmod 0755 "$src/$unpacked/install.sh"
  archive
}

# as_root PROGRAM ARGUMENT...: the program, as pkexec starts it for the user.
as_root() {
  local program=$1
  shift
  run env -i PKEXEC_UID="${caller:-$user}" PATH=/usr/bin:/bin "$lib/$program" "$@"
  printf 'exit %s, output:\n%s\n' "$status" "$output"
}

csp() { as_root qvmaster-root-install "$dl/$name" shipped -sha256 "$digest" "$name"; }

# No directory of root's is left, whatever the outcome.
no_root_copy_left() { ! compgen -G '/var/tmp/qvmaster-root.*' >/dev/null; }

# refused STATUS LINE: the program refused with its status and line, and
# ran nothing of the archive's.
refused() {
  [ "$status" -eq "$1" ]
  [[ $output == *"$2"* ]]
  [ ! -e "$record" ]
  no_root_copy_left
}

@test "install.sh runs from root's checked copy, in a directory only root enters, with the packages" {
  distribution 0
  csp
  [ "$status" -eq 0 ]
  mapfile -t ran <"$record"
  [[ ${ran[0]} == /var/tmp/qvmaster-root.*/"$unpacked" ]]
  # The packages are the demo's, less the base package that install.sh
  # adds of itself.
  mapfile -t packages < <(python3 "$BATS_TEST_DIRNAME/../harness/demo_manifest.py" get csp_packages | tail -n +2)
  [ "${ran[*]:1:11}" = "--yes kc1 ${packages[*]}" ]
  [ "${ran[12]}" = "700 root" ]
  # The details show what root ran.
  [[ $output == *"Running: ./install.sh --yes kc1 ${packages[*]}"* ]]
  no_root_copy_left
}

@test "install.sh reads nothing, leads a session of its own and has the signals' defaults, whatever its caller had" {
  local state=$BATS_TEST_TMPDIR/state
  # shellcheck disable=SC2016 # expanded by install.sh
  distribution 0 '{ readlink /proc/self/fd/0; cut -d" " -f6 /proc/$$/stat; echo $$; grep -E "^Sig(Ign|Blk)" /proc/self/status; } >'"'$state'"
  # A caller that ignores one signal and blocks another, with something on
  # root's input.
  run python3 -c 'import os, signal, sys
signal.signal(signal.SIGUSR1, signal.SIG_IGN)
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR2})
os.execv("/usr/bin/env", ["env", "-i", "PKEXEC_UID=" + sys.argv[1], "PATH=/usr/bin:/bin"] + sys.argv[2:])' \
    "$user" "$lib/qvmaster-root-install" "$dl/$name" shipped -sha256 "$digest" "$name" <<<"an answer"
  [ "$status" -eq 0 ]
  mapfile -t seen <"$state"
  printf 'seen: %s\n' "${seen[@]}"
  [ "${seen[0]}" = /dev/null ]
  [ "${seen[1]}" = "${seen[2]}" ]
  [ "${seen[3]}" = "SigBlk:	0000000000000000" ]
  [ "${seen[4]}" = "SigIgn:	0000000000000000" ]
}

@test "install.sh's exit status is the program's, but for those that would read as root's own refusals" {
  local case script expected
  for case in "113 113" "112 112" "0 0" "115 1" "119 1" "7 7"; do
    read -r script expected <<<"$case"
    distribution "$script"
    csp
    [ "$status" -eq "$expected" ]
  done
}

@test "the unpacked tree gets root's modes, whatever the archive says" {
  distribution 0
  # A directory anyone may write, an install.sh anyone may change, a
  # setuid file.
  mkdir -p "$src/$unpacked/open"
  chmod 0777 "$src/$unpacked/open"
  chmod 0666 "$src/$unpacked/install.sh"
  install -m 4755 /bin/true "$src/$unpacked/open/setuid"
  archive
  csp
  [ "$status" -eq 0 ]
  local modes
  modes=$(tail -n +13 "$record")
  printf 'modes:\n%s\n' "$modes"
  local line
  for line in "755 root ./open/setuid" "755 root ./open" "700 root ./install.sh"; do
    grep -qxF "$line" <<<"$modes"
  done
  # Nothing that others may write, no setuid or setgid bit.
  local mode rest
  while read -r mode rest; do
    [ $((8#$mode & 8#6022)) -eq 0 ] || { echo "open: $mode $rest"; return 1; }
  done <<<"$modes"
}

# crafted KIND: the archive with, beside a good install.sh, a device, a
# FIFO, or a link to a directory of the user's in place of its folder.
crafted() {
  python3 - "$1" "$dl/$name" "$unpacked" "$(script 0)" <<'PY'
import io, sys, tarfile
kind, path, top, script = sys.argv[1:]
with tarfile.open(path, "w:gz") as archive:
    def add(name, kind_, data=b"", mode=0o755, **fields):
        member = tarfile.TarInfo(name)
        member.type, member.mode, member.size = kind_, mode, len(data)
        for key, value in fields.items():
            setattr(member, key, value)
        archive.addfile(member, io.BytesIO(data))
    if kind == "link":
        add(top, tarfile.SYMTYPE, linkname="/home/anna/planted")
    else:
        add(top, tarfile.DIRTYPE)
        add(top + "/install.sh", tarfile.REGTYPE, script.encode() + b"\n")
        special = {"device": dict(kind_=tarfile.CHRTYPE, devmajor=1, devminor=3),
                   "fifo": dict(kind_=tarfile.FIFOTYPE)}[kind]
        add(top + "/odd", **special)
PY
  chown "$user" "$dl/$name"
  digest=$(sha256sum <"$dl/$name")
  digest=${digest%% *}
}

@test "an archive with a device, a FIFO or a link at its top is refused, and nothing of it runs" {
  # What the link would lead root to: the user's own install.sh.
  install -d -o "$user" /home/anna/planted
  script 0 >/home/anna/planted/install.sh
  chmod 0755 /home/anna/planted/install.sh
  local kind
  for kind in device fifo link; do
    crafted "$kind"
    csp
    refused 117 "qvmaster-root-install: the archive's contents are refused"
  done
}

@test "names that tar would read as something else are refused before anything is copied" {
  fake /usr/bin/rsh "touch '$BATS_TEST_TMPDIR/rsh-ran'"
  distribution 0
  local bad
  for bad in - localhost:x.tgz --help -x.tgz "$(printf 'a%.0s' {1..252}).tgz" relative; do
    # A name past the limit cannot be a file at all.
    if [ ${#bad} -le 255 ]; then
      cp "$dl/$name" "$dl/$bad"
      chown "$user" "$dl/$bad"
    fi
    # What root's standard input would hand tar for "-"; a path that is
    # not absolute would be read in root's home.
    local path=$dl/$bad
    [ "$bad" != relative ] || path=dl/$name
    run env -i PKEXEC_UID="$user" PATH=/usr/bin:/bin "$lib/qvmaster-root-install" "$path" shipped -sha256 \
      "$digest" "${path##*/}" <"$dl/$name"
    refused 2 "The file's path is refused"
  done
  [ ! -e "$BATS_TEST_TMPDIR/rsh-ran" ]
}

@test "a file that is not the user's own regular file is not copied, and what it is stays untouched" {
  distribution 0
  local roots=$BATS_TEST_TMPDIR/roots-own.tgz
  cp "$dl/$name" "$roots"
  local replacement
  for replacement in link roots hidden; do
    rm -f "$dl/$name"
    case $replacement in
      link) ln -s "$roots" "$dl/$name" && chown -h "$user" "$dl/$name" ;;
      roots) cp "$roots" "$dl/$name" ;;
      # The user's file, in a directory the user cannot enter.
      hidden) install -d -m 0700 "$dl/closed" && cp "$roots" "$dl/closed/$name" && chown "$user" "$dl/closed/$name" ;;
    esac
    if [ "$replacement" = hidden ]; then
      as_root qvmaster-root-install "$dl/closed/$name" shipped -sha256 "$digest" "$name"
    else
      csp
    fi
    refused 115 "qvmaster-root-install: the archive changed after its integrity check"
  done
  # A FIFO whose writer waits for a reader: it is never opened, so the
  # writer still waits.
  rm -f "$dl/$name"
  setpriv --reuid="$user" --regid="$user" --clear-groups mkfifo "$dl/$name"
  setpriv --reuid="$user" --regid="$user" --clear-groups sh -c "echo data >'$dl/$name'" &
  local writer=$!
  csp
  refused 115 "the archive changed after its integrity check"
  sleep 0.2
  kill -0 "$writer"
  kill "$writer"
}

@test "a file larger than any distribution is not copied" {
  distribution 0
  rm "$dl/$name"
  truncate -s 3G "$dl/$name"
  chown "$user" "$dl/$name"
  csp
  refused 118 "qvmaster-root: no copy of the file could be made for root"
  [[ $output == *"is larger than"* ]]
}

@test "the check's words are held to the wizard's rule as root, and its refusal names the rule" {
  distribution 0
  local case words cause
  for case in "-sha256 $digest /etc/passwd|a word names a path" "-sha256 $digest ../$name|reserved form" \
    "-sha256 $digest -|reserved form" "-sha256 $digest|do not name the archive exactly once"; do
    IFS='|' read -r words cause <<<"$case"
    read -ra argv <<<"$words"
    as_root qvmaster-root-install "$dl/$name" shipped "${argv[@]}"
    refused 116 "qvmaster-root-install: the archive could not be checked as root"
    [[ $output == *"$cause"* ]]
  done
}

@test "the installed utility checks when asked for, only while root alone can change it and its directories" {
  distribution 0
  fake /opt/qvcsp/bin/amd64/qvverify 'exit 0'
  as_root qvmaster-root-install "$dl/$name" installed -sha256 0 "$name"
  [ "$status" -eq 0 ]
  rm "$record"
  local writable
  for writable in /opt/qvcsp/bin/amd64/qvverify /opt/qvcsp/bin /opt; do
    chmod g+w "$writable"
    as_root qvmaster-root-install "$dl/$name" installed -sha256 0 "$name"
    refused 116 "No integrity utility of root's own"
    chmod g-w "$writable"
  done
  as_root qvmaster-root-install "$dl/$name" elsewhere -sha256 0 "$name"
  refused 116 "the archive could not be checked as root"
  # A check that fails on root's copy: the archive changed.
  fake /opt/qvcsp/bin/amd64/qvverify 'exit 1'
  as_root qvmaster-root-install "$dl/$name" installed -sha256 0 "$name"
  refused 115 "the archive changed after its integrity check"
}

@test "it runs only as root, for the user pkexec names, root too" {
  distribution 0
  local bad
  for bad in "" "4242x" "-1"; do
    run env -i PKEXEC_UID="$bad" "$lib/qvmaster-root-install" "$dl/$name" shipped -sha256 "$digest" "$name"
    [ "$status" -eq 2 ]
  done
  run setpriv --reuid="$user" --regid="$user" --clear-groups env PKEXEC_UID="$user" "$lib/qvmaster-root-install" \
    "$dl/$name" shipped -sha256 "$digest" "$name"
  [ "$status" -eq 2 ]
  as_root qvmaster-root-install "$dl/$name"
  [ "$status" -eq 2 ]
  [ ! -e "$record" ]
  # A wizard started by root (with sudo): its files are root's own.
  chown root "$dl/$name"
  caller=0 csp
  [ "$status" -eq 0 ]
  [ -e "$record" ]
}

@test "a wizard that goes away mid-installation leaves it to finish, and root's directory goes" {
  distribution 0 "touch '$BATS_TEST_TMPDIR/started'; sleep 2; echo 'written after the wizard left'"
  # The program as pkexec starts it: with a parent-death signal, its
  # output read through a pipe by the wizard, whose first line is read
  # before the reader goes.
  bash -c 'echo $$ >"$0"; "$@" & wait' "$BATS_TEST_TMPDIR/parent" setpriv --pdeathsig TERM \
    env -i PKEXEC_UID="$user" PATH=/usr/bin:/bin "$lib/qvmaster-root-install" "$dl/$name" shipped -sha256 "$digest" \
    "$name" 2>&1 | head -n 1 >/dev/null &
  for _ in $(seq 100); do
    [ ! -e "$BATS_TEST_TMPDIR/started" ] || break
    sleep 0.1
  done
  kill -KILL "$(cat "$BATS_TEST_TMPDIR/parent")"
  for _ in $(seq 100); do
    [ -e "$record" ] && no_root_copy_left && break
    sleep 0.1
  done
  [ -e "$record" ]
  no_root_copy_left
}

# ------------------------------------------------------------ the browsers

# package NAME VERSION [ARCH [CONFFILE]]: a Debian package of the user's
# in the downloads; its path in package and its digest in digest.
package() {
  local root=$BATS_TEST_TMPDIR/pkg-$1-$2
  mkdir -p "$root/DEBIAN" "$root/etc"
  printf 'Package: %s\nVersion: %s\nArchitecture: %s\nMaintainer: t <t@t>\nDescription: t\n t\n' \
    "$1" "$2" "${3:-amd64}" >"$root/DEBIAN/control"
  if [ -n "${4:-}" ]; then
    echo "setting" >"$root/etc/$1.conf"
    echo "/etc/$1.conf" >"$root/DEBIAN/conffiles"
  fi
  package=$dl/${1}_${2}_${3:-amd64}.deb
  dpkg-deb --root-owner-group --build "$root" "$package" >/dev/null
  chown "$user" "$package"
  digest=$(sha256sum <"$package")
  digest=${digest%% *}
}

# installed NAME VERSION [removed]: the system has that package installed,
# or removed with its configuration files left.
installed() {
  package "$1" "$2" amd64 conffile
  dpkg --force-all -i "$package" >/dev/null
  [ "${3:-}" != removed ] || dpkg -r "$1" >/dev/null
  rm "$package"
}

browser() { as_root qvmaster-root-browser "$package" "$digest"; }

# users_file PATH TEXT: a package file of the user's that holds TEXT; its
# path in package and its digest in digest.
users_file() {
  package=$1
  echo "$2" >"$package"
  chown "$user" "$package"
  digest=$(sha256sum <"$package")
  digest=${digest%% *}
}

# manager PATH [EXIT]: a fake package manager that records its arguments
# and the package name in the file it was given, and ends with EXIT.
manager() {
  # shellcheck disable=SC2016 # expanded when the fake runs
  fake "$1" "{ echo \"\$0 \$*\"; dpkg-deb -f \"\${!#}\" Package; } >'$record'; exit ${2:-0}"
}

@test "a browser package is installed from root's own copy, unless the same or a newer one is installed" {
  manager /usr/bin/apt-get
  local case before status_expected
  # (the version installed before, or none; a removed one's files left;
  # the status)
  for case in "- 0" "24.1-1 114" "25.0-1 113" "23.0-1 0" "24.1-1:removed 0"; do
    read -r before status_expected <<<"$case"
    rm -f "$record"
    dpkg --purge yandex-browser-corp >/dev/null 2>&1 || true
    [ "$before" = - ] || installed yandex-browser-corp "${before%%:*}" "${before#*:}"
    package yandex-browser-corp 24.1-1
    browser
    [ "$status" -eq "$status_expected" ]
    if [ "$status_expected" = 0 ]; then
      mapfile -t ran <"$record"
      [[ ${ran[0]} == "/usr/bin/apt-get install -y /var/tmp/qvmaster-root."*"/package.deb" ]]
      [ "${ran[1]}" = yandex-browser-corp ]
      [[ $output == *"Running: /usr/bin/apt-get install -y /var/tmp/qvmaster-root."* ]]
    else
      [ ! -e "$record" ]
    fi
  done
  dpkg --purge yandex-browser-corp >/dev/null
  no_root_copy_left
}

@test "only a browser the wizard downloads, as it was downloaded, is installed" {
  manager /usr/bin/apt-get
  local case other arch
  for case in "qvdemo-evil amd64" "falkett i386"; do
    read -r other arch <<<"$case"
    package "$other" 1.0 "$arch"
    browser
    refused 119 "qvmaster-root-browser: the package is not the browser asked for"
    [[ $output == *"The package is $other 1.0 for $arch"* ]]
  done
  users_file "$dl/falkett.deb" "not a package"
  browser
  refused 119 "The file is not a Debian package"
  package falkett 1.0
  printf 'replaced' >>"$package"
  browser
  refused 115 "qvmaster-root-browser: the package changed after it was downloaded"
  package falkett 1.0
  digest=""
  browser
  refused 115 "the package changed after it was downloaded"
}

@test "apt-get installs where there is one, else dpkg, and the manager's failure is the program's" {
  package falkett 1.0
  local case path gone
  # (the manager, a manager taken away)
  for case in "/usr/bin/apt-get" "/usr/bin/dpkg /usr/bin/apt-get"; do
    read -r path gone <<<"$case"
    [ -z "$gone" ] || hide "$gone"
    manager "$path"
    browser
    [ "$status" -eq 0 ]
    [[ $(head -n 1 "$record") == "$path "*" /var/tmp/qvmaster-root."*"/package.deb" ]]
    restore
  done
  manager /usr/bin/apt-get 100
  browser
  [ "$status" -eq 100 ]
  no_root_copy_left
}

@test "an .rpm is read by rpm, compared by RPM's order of versions and installed by the system's manager" {
  local case installed_before expected manager_path
  # (the version rpm says is installed, or none; the status; the manager)
  # The package is 0:120.0.1-1: an older version of a later release is
  # older, and an epoch comes first.
  for case in "- 0 /usr/bin/rpm" "0:120.0.1-1 114 -" "0:120.0.2-1 113 -" "0:120.0.1~rc1-1 0 /usr/bin/rpm" \
    "0:120.0-5 0 /usr/bin/rpm" "1:100-1 113 -" "- 0 /usr/bin/dnf"; do
    read -r installed_before expected manager_path <<<"$case"
    restore
    rm -f "$record"
    # shellcheck disable=SC2016 # expanded when the fake runs
    fake /usr/bin/rpm 'case $1 in
  -qp) printf "falkett\t0:120.0.1-1\tx86_64\n" ;;
  -q) [ "'"$installed_before"'" != - ] || { echo "package falkett is not installed"; exit 1; }; echo "'"$installed_before"'" ;;
  *) echo "$0 $*" >"'"$record"'" ;;
esac'
    [ "$manager_path" != /usr/bin/dnf ] || fake /usr/bin/dnf "echo \"\$0 \$*\" >'$record'"
    users_file "$dl/falkett.rpm" "an rpm"
    browser
    [ "$status" -eq "$expected" ]
    if [ "$manager_path" = - ]; then
      [ ! -e "$record" ]
    else
      [[ $(cat "$record") == "$manager_path "*" /var/tmp/qvmaster-root."*"/package.rpm" ]]
    fi
  done
  no_root_copy_left
}
