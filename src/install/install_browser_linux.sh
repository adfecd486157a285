#!/bin/bash
# Installs a browser package as root, through pkexec and the wizard's own
# program for it. Quenvar Master runs it as
#   bash install_browser_linux.sh PACKAGE SHA256
# in its own working directory, with the digest its download took of the
# package, and reads the log this script writes there, qvmaster.log. Root's
# program installs its own copy of the package, only when that copy has
# this digest and is a browser the wizard downloads, and only when the
# same or a newer version is not installed already. Exit codes:
#   0   installed
#   112 the package file is missing
#   113 the same or a newer version is installed
#   114 this very package is already installed
#   any other: the installation failed (root's program says why in the log)
set -u

log=qvmaster.log
: >"$log"
say() { printf '%s\n' "$*" >>"$log"; }

package=${1:-}
digest=${2:-}
if [ -z "$package" ] || [ ! -f "$package" ]; then
  say "Package file not found: $package"
  exit 112
fi

# The program beside this script, started by the system's pkexec, never
# one that the user's PATH finds. pkexec takes this process's place, so
# that polkit asks about the wizard, pkexec's parent, as for the CSP, and
# root's outcome is the script's exit status.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root_program=$here/qvmaster-root-browser
pkexec=/usr/bin/pkexec
[ -x "$pkexec" ] || pkexec=/bin/pkexec

say "Running: $pkexec $root_program $package $digest"
exec "$pkexec" "$root_program" "$package" "$digest" >>"$log" 2>&1
