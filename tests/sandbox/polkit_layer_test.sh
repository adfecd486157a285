#!/usr/bin/env bash
# A package installed on the machine after the bootstrap (by hand, or by an
# unattended upgrade) leaves the sandbox's polkit layer in use, and the
# sandbox's package database is the machine's, that package included, with
# the layer's packages added. The package is installed in a private mount
# namespace only, in an overlay of /var.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck disable=SC2016 # expanded by the inner shell
exec unshare --mount --propagation private bash -uc '
  here=$1
  . "$here/../harness/expect.sh"
  . "$here/../../scripts/shell_helpers.sh"
  qv_overlay_in_memory /var /var "$(mktemp -d)"
  printf "%s\n" "Package: qv-installed-later" "Status: install ok installed" "Priority: optional" \
    "Section: misc" "Maintainer: Nobody <nobody@example.org>" "Architecture: all" "Version: 1.0" \
    "Description: a package installed after the bootstrap" "" >>/var/lib/dpkg/status

  expect "the polkit layer is still found" "$here/../../scripts/bootstrap.sh" --polkit-layer
  installed=$("$here/run_in_sandbox.sh" --demo \
    dpkg-query -W -f="\${Package} \${db:Status-Abbrev}\n" qv-installed-later pkexec polkitd 2>&1)
  for package in qv-installed-later pkexec polkitd; do
    expect "the sandbox has $package installed" grep -qx "$package ii *" <<<"$installed" || echo "$installed"
  done
  expect_summary
' polkit-layer-test "$here"
