#!/bin/bash
# Installs a browser package with the distribution's package manager, as root
# through pkexec. Quenvar Master runs it as
#   bash install_browser_linux.sh PACKAGE
# in its own working directory and reads the log this script writes there,
# qvmaster.log. Exit codes:
#   0   installed
#   111 no temporary directory could be made
#   112 the package file is missing
#   113 the same or a newer version is installed
#   114 this very package is already installed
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

# The package manager reads its own copy: it may run as a user that cannot
# read the user's downloads directory.
if ! work=$(mktemp -d 2>>"$log"); then
  say "Cannot create a temporary directory"
  exit 111
fi
trap 'rm -rf -- "$work"' EXIT
chmod 755 "$work"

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

# run COMMAND...: runs a command as root, its output into the log.
run() {
  say "Running: pkexec $*"
  pkexec "$@" >>"$log" 2>&1
}

install_deb() {
  local copy=$work/package.deb name version
  cp -- "$package" "$copy" && chmod 644 "$copy" || exit 1
  name=$(dpkg-deb -f "$copy" Package 2>>"$log") || { say "Not a Debian package: $package"; exit 1; }
  version=$(dpkg-deb -f "$copy" Version)
  compare deb "$name" "$version" "$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null)"
  if command -v apt-get >/dev/null; then
    run apt-get install -y "$copy"
  else
    run dpkg -i "$copy"
  fi
}

install_rpm() {
  local copy=$work/package.rpm name version manager
  cp -- "$package" "$copy" && chmod 644 "$copy" || exit 1
  name=$(rpm -qp --qf '%{NAME}' "$copy" 2>>"$log") || { say "Not an RPM package: $package"; exit 1; }
  version=$(rpm -qp --qf '%{VERSION}-%{RELEASE}' "$copy")
  compare rpm "$name" "$version" "$(rpm -q --qf '%{VERSION}-%{RELEASE}' "$name" 2>/dev/null)"
  for manager in dnf yum zypper; do
    if command -v "$manager" >/dev/null; then
      if [ "$manager" = zypper ]; then
        run zypper --non-interactive install "$copy"
      else
        run "$manager" install -y "$copy"
      fi
      return
    fi
  done
  run rpm -U "$copy"
}

case "$package" in
  *.deb) install_deb ;;
  *.rpm) install_rpm ;;
  *)
    if command -v dpkg >/dev/null; then install_deb; else install_rpm; fi
    ;;
esac
status=$?
if [ "$status" = 0 ]; then
  say "Installed $package"
else
  say "Installation failed with code $status"
fi
exit "$status"
