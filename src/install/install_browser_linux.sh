#!/bin/bash
# Installs a browser package with the distribution's package manager, as root
# through pkexec and the wizard's own program for it. Quenvar Master runs it as
#   bash install_browser_linux.sh PACKAGE
# in its own working directory and reads the log this script writes there,
# qvmaster.log. Exit codes:
#   0   installed
#   111 root could not make a directory for its copy of the package
#   112 the package file is missing
#   113 the same or a newer version is installed
#   114 this very package is already installed
#   115 root's copy is not the package that was given (it changed meanwhile)
#   any other: the installation failed
set -u

log=qvmaster.log
: >"$log"
say() { printf '%s\n' "$*" >>"$log"; }

package=${1:-}
if [ -z "$package" ] || [ ! -f "$package" ]; then
  say "Package file not found: $package"
  exit 112
fi

# Root installs its own copy of the package, with the system's package
# manager: the program beside this script, started by the system's pkexec,
# never one that the user's PATH finds. The digest lets it refuse a package
# that was replaced while the administrator read the prompt.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root_program=$here/qvmaster-root-install
pkexec=/usr/bin/pkexec
[ -x "$pkexec" ] || pkexec=/bin/pkexec

# newer KIND A B: whether version A is newer than version B.
newer() {
  case $1 in
    deb) dpkg --compare-versions "$2" gt "$3" ;;
    *) [ "$2" != "$3" ] && [ "$(printf '%s\n%s\n' "$2" "$3" | sort -V | tail -n 1)" = "$2" ] ;;
  esac
}

# compare KIND NAME VERSION INSTALLED: exits with 114 or 113 when nothing is
# to be done.
compare() {
  local kind=$1 name=$2 version=$3 installed=$4
  [ -n "$installed" ] || return 0
  if [ "$installed" = "$version" ]; then
    say "$name $version is already installed"
    exit 114
  fi
  if newer "$kind" "$installed" "$version"; then
    say "$name $installed is installed, newer than $version"
    exit 113
  fi
}

# install_as_root: root's program installs the package; its output goes
# into the log.
install_as_root() {
  local digest
  digest=$(sha256sum <"$package" 2>>"$log") || { say "Cannot read $package"; exit 112; }
  digest=${digest%% *}
  say "Running: $pkexec $root_program install-browser $package $digest"
  "$pkexec" "$root_program" install-browser "$package" "$digest" >>"$log" 2>&1
}

# read_deb, read_rpm: the package's name and version, and the version of
# that name installed, if any (rpm says that none is on its output).
read_deb() {
  name=$(dpkg-deb -f "$package" Package 2>>"$log") || return 1
  version=$(dpkg-deb -f "$package" Version)
  installed=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || installed=
}

read_rpm() {
  name=$(rpm -qp --qf '%{NAME}' "$package" 2>>"$log") || return 1
  version=$(rpm -qp --qf '%{VERSION}-%{RELEASE}' "$package")
  installed=$(rpm -q --qf '%{VERSION}-%{RELEASE}' "$name" 2>/dev/null) || installed=
}

# install_package KIND: installs the package unless it or a newer one is
# there.
install_package() {
  local kind=$1 name version installed
  if [ "$kind" = rpm ]; then
    read_rpm || { say "Not an RPM package: $package"; exit 1; }
  else
    read_deb || { say "Not a Debian package: $package"; exit 1; }
  fi
  compare "$kind" "$name" "$version" "$installed"
  install_as_root
}

case "$package" in
  *.deb) install_package deb ;;
  *.rpm) install_package rpm ;;
  *)
    if command -v dpkg >/dev/null; then install_package deb; else install_package rpm; fi
    ;;
esac
status=$?
if [ "$status" = 0 ]; then
  say "Installed $package"
else
  say "Installation failed with code $status"
fi
exit "$status"
