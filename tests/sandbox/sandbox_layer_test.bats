#!/usr/bin/env bats
# A package installed on the machine after the bootstrap (by hand, or by an
# unattended upgrade) leaves the sandbox's layer in use, and the
# sandbox's package database is the machine's, that package included, with
# the layer's packages added. The package is installed in a private mount
# namespace only, in an overlay of /var. No input: bats sandbox_layer_test.bats

# installed_later COMMAND...: runs COMMAND in a mount namespace of its own
# whose /var is an overlay where dpkg's database also holds a package
# installed after the bootstrap; the machine's /var stays as it is.
installed_later() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private bash -euc '
    . "$1"
    shift
    qv_overlay_in_memory /var /var "$(mktemp -d)"
    printf "%s\n" "Package: qv-installed-later" "Status: install ok installed" "Priority: optional" \
      "Section: misc" "Maintainer: Nobody <nobody@example.org>" "Architecture: all" "Version: 1.0" \
      "Description: a package installed after the bootstrap" "" >>/var/lib/dpkg/status
    exec "$@"
  ' installed-later "$BATS_TEST_DIRNAME/../../scripts/shell_helpers.sh" "$@"
}

setup_file() {
  # The sandbox once, for the tests of its package database: what
  # dpkg-query says there, and its exit status, which the lines judge.
  local status=0
  installed_later "$BATS_TEST_DIRNAME/run_in_sandbox.sh" --demo \
    dpkg-query -W -f="\${Package} \${db:Status-Abbrev}\n" qv-installed-later pkexec polkitd squid \
    >"$BATS_FILE_TMPDIR/installed" 2>&1 || status=$?
  echo "exit status $status" >>"$BATS_FILE_TMPDIR/installed"
}

# installed PACKAGE: the sandbox's database has PACKAGE installed; what
# dpkg-query said is shown when not.
installed() {
  cat "$BATS_FILE_TMPDIR/installed"
  grep -qx "$1 ii *" "$BATS_FILE_TMPDIR/installed"
}

@test "the sandbox layer is still found" {
  installed_later "$BATS_TEST_DIRNAME/../../scripts/bootstrap.sh" --sandbox-layer
}

@test "the sandbox has the package installed after the bootstrap" {
  installed qv-installed-later
}

@test "the sandbox has pkexec installed" {
  installed pkexec
}

@test "the sandbox has polkitd installed" {
  installed polkitd
}

@test "the sandbox has squid installed" {
  installed squid
}

# The layer upgrades a library or two of the machine's for its packages
# (libkrb5-3 for the KDC): their records replace the machine's, or apt
# finds unmet dependencies and refuses to install anything.
@test "apt finds the sandbox's packages consistent" {
  "$BATS_TEST_DIRNAME/run_in_sandbox.sh" apt-get check
}
