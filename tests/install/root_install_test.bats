#!/usr/bin/env bats
# The program that pkexec runs as root, run here as root in the sandbox
# with pkexec's variable set, as pkexec leaves it: what it copies, checks,
# unpacks and starts, and what it refuses. The sandbox's /usr and /opt are
# overlays, so the system's package managers and the installed utility are
# faked where the system keeps them, and restored after each test.
# Usage: QV_ROOT_PROGRAM=PROGRAM QV_VERIFIER_COPY=QVVERIFY bats root_install_test.bats
# (in the sandbox; bats hands no arguments on to the tests).

setup_file() {
  : "${QV_ROOT_PROGRAM:?the program under test, QV_ROOT_PROGRAM, is not set}"
  : "${QV_VERIFIER_COPY:?the qvverify to ship beside it, QV_VERIFIER_COPY, is not set}"
  [ "$(id -u)" = 0 ] || { echo "runs as root in the sandbox" >&2; return 1; }
}

# The user the program runs for, and the archive's name, which a shell
# would take apart.
user=4242
name="qvcsp 5.0 'a' \$(id).tgz"
unpacked="qvcsp 5.0 'a' \$(id)"

setup() {
  # Where the user may start the program too (and be refused).
  lib=/usr/lib/qvmaster-test dl=$BATS_TEST_TMPDIR/dl record=$BATS_TEST_TMPDIR/record
  # What the package installs: the program with the shipped utility beside
  # it, both root's.
  install -d -m 0755 "$lib" "$dl"
  install -m 0755 "$QV_ROOT_PROGRAM" "$lib/qvmaster-root-install"
  install -m 0755 "$QV_VERIFIER_COPY" "$lib/qvverify"
  chown "$user" "$dl"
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
  rm -rf "$lib"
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

# distribution EXIT: the user's archive, whose install.sh records where it
# ran and with what, and ends with EXIT. Sets digest.
distribution() {
  local src=$BATS_TEST_TMPDIR/src
  mkdir -p "$src/$unpacked"
  printf '#!/bin/bash\n{ pwd; printf "%%s\\n" "$@"; } >"%s"\nexit %s\n' "$record" "$1" >"$src/$unpacked/install.sh"
  chmod 0755 "$src/$unpacked/install.sh"
  tar czf "$dl/$name" -C "$src" "$unpacked"
  chown "$user" "$dl/$name"
  digest=$(sha256sum <"$dl/$name")
  digest=${digest%% *}
}

# as_root ARGUMENT...: the program, as pkexec starts it for the user.
as_root() {
  run env -i PKEXEC_UID="$user" PATH=/usr/bin:/bin "$lib/qvmaster-root-install" "$@"
  printf 'exit %s, output:\n%s\n' "$status" "$output"
}

csp() { as_root install-csp "$dl/$name" shipped -sha256 "$digest" "$name"; }

# No directory of root's is left, whatever the outcome.
no_root_copy_left() { ! compgen -G '/var/tmp/qvmaster-root.*' >/dev/null; }

@test "the archive's install.sh runs from root's checked copy, with the packages, and the copy goes" {
  distribution 0
  csp
  [ "$status" -eq 0 ]
  mapfile -t ran <"$record"
  [[ ${ran[0]} == /var/tmp/qvmaster-root.*/"$unpacked" ]]
  # The packages are the demo's, less the base package that install.sh
  # adds of itself.
  mapfile -t packages < <(python3 "$BATS_TEST_DIRNAME/../harness/demo_manifest.py" get csp_packages | tail -n +2)
  [ "${ran[*]:1}" = "--yes kc1 ${packages[*]}" ]
  no_root_copy_left
}

@test "install.sh's exit status is the program's, but for the one that means a changed archive" {
  local script expected
  for script in "113 113" "112 112" "0 0" "115 1" "7 7"; do
    read -r script expected <<<"$script"
    distribution "$script"
    csp
    [ "$status" -eq "$expected" ]
    rm -f "$dl/$name"
  done
}

@test "a copy that fails root's check is not unpacked, and says that the archive changed" {
  distribution 0
  printf 'later' >>"$dl/$name"
  csp
  [ "$status" -eq 115 ]
  [[ $output == *"the archive changed after its integrity check"* ]]
  [ ! -e "$record" ]
  no_root_copy_left
}

@test "a link, another user's file or no file in the archive's place is refused" {
  distribution 0
  local roots=$BATS_TEST_TMPDIR/roots-own.tgz replacement
  cp "$dl/$name" "$roots"
  for replacement in link roots pipe; do
    rm -f "$dl/$name"
    case $replacement in
      link) ln -s "$roots" "$dl/$name" && chown -h "$user" "$dl/$name" ;;
      roots) cp "$roots" "$dl/$name" ;;
      pipe) mkfifo "$dl/$name" && chown "$user" "$dl/$name" ;;
    esac
    csp
    [ "$status" -eq 115 ]
    [[ $output == *"is not a regular file of the user's own"* ]]
    [ ! -e "$record" ]
  done
  no_root_copy_left
}

@test "the verification command's words are held to the wizard's rule as root" {
  distribution 0
  local words
  for words in "-sha256 $digest /etc/passwd" "-sha256 $digest ../$name" "-sha256 $digest -" "-sha256 $digest"; do
    read -ra argv <<<"$words"
    as_root install-csp "$dl/$name" shipped "${argv[@]}"
    [ "$status" -eq 115 ]
    [[ $output == *"The verification command is refused"* ]]
  done
  [ ! -e "$record" ]
}

@test "the installed utility checks when asked for, and only while root alone can change it" {
  distribution 0
  fake /opt/qvcsp/bin/amd64/qvverify 'exit 0'
  as_root install-csp "$dl/$name" installed -sha256 0 "$name"
  [ "$status" -eq 0 ]
  chmod g+w /opt/qvcsp/bin/amd64/qvverify
  as_root install-csp "$dl/$name" installed -sha256 0 "$name"
  [ "$status" -eq 115 ]
  [[ $output == *"No integrity utility of root's own"* ]]
  as_root install-csp "$dl/$name" elsewhere -sha256 0 "$name"
  [ "$status" -eq 115 ]
}

@test "it runs only as root, for the user pkexec names" {
  distribution 0
  for caller in "" 0 "4242x"; do
    run env -i PKEXEC_UID="$caller" "$lib/qvmaster-root-install" install-csp "$dl/$name" shipped -sha256 "$digest" "$name"
    [ "$status" -eq 2 ]
  done
  run setpriv --reuid="$user" --regid="$user" --clear-groups env PKEXEC_UID="$user" "$lib/qvmaster-root-install" \
    install-csp "$dl/$name" shipped -sha256 "$digest" "$name"
  [ "$status" -eq 2 ]
  as_root install-something "$dl/$name"
  [ "$status" -eq 2 ]
  [ ! -e "$record" ]
}

# package NAME: a browser package of the user's. Sets digest.
package() {
  package=$dl/$1
  printf 'a browser package\n' >"$package"
  chown "$user" "$package"
  digest=$(sha256sum <"$package")
  digest=${digest%% *}
}

# manager PATH [EXIT]: a fake package manager that records its arguments
# and the content of the file it was given, and ends with EXIT.
manager() {
  # shellcheck disable=SC2016 # expanded when the fake runs
  fake "$1" "{ echo \"\$0 \$*\"; cat \"\${!#}\"; } >'$record'; exit ${2:-0}"
}

@test "each package manager installs root's own copy of the package, by its absolute path" {
  local case path kind gone
  # (the manager, the package's kind, a manager taken away)
  for case in "/usr/bin/apt-get deb" "/usr/bin/dpkg deb /usr/bin/apt-get" "/usr/bin/dnf rpm" \
    "/usr/bin/zypper rpm" "/usr/bin/rpm rpm"; do
    read -r path kind gone <<<"$case"
    [ -z "$gone" ] || hide "$gone"
    manager "$path"
    package "browser $kind.$kind"
    as_root install-browser "$package" "$digest"
    [ "$status" -eq 0 ]
    mapfile -t ran <"$record"
    [[ ${ran[0]} == "$path "*" /var/tmp/qvmaster-root."*"/package.$kind" ]]
    [ "${ran[1]}" = "a browser package" ]
    restore
  done
  no_root_copy_left
}

@test "a package other than the one the digest names is not installed" {
  manager /usr/bin/apt-get
  package b.deb
  printf 'replaced' >"$package"
  as_root install-browser "$package" "$digest"
  [ "$status" -eq 115 ]
  [[ $output == *"the package changed after it was downloaded"* ]]
  [ ! -e "$record" ]
  as_root install-browser "$package" ""
  [ "$status" -eq 115 ]
}

@test "the package manager's failure is the program's exit status" {
  manager /usr/bin/apt-get 100
  package b.deb
  as_root install-browser "$package" "$digest"
  [ "$status" -eq 100 ]
}
